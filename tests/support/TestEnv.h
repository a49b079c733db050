#pragma once
#include "platform/MessageBox.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

// Records every message box instead of showing it, and answers with `answer`.
struct RecordedMessage {
    QString text;
    QString title;
    msgbox::Buttons buttons;
    msgbox::Icon icon;
};

class MessageRecorder : public msgbox::Sink {
public:
    msgbox::Answer show(const QString &text, const QString &title, msgbox::Buttons buttons,
                        msgbox::Icon icon) override;
    std::vector<RecordedMessage> messages;
    msgbox::Answer answer = msgbox::Answer::Ok;
    // When set, answers in place of `answer` (a test that acts as the user before answering).
    std::function<msgbox::Answer(const RecordedMessage &)> respond;
};

// A fresh settings store in a temporary folder, a message recorder and fresh
// shared data and language table, for the life of one test.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    QString folder() const { return dir_.path(); }
    std::shared_ptr<MessageRecorder> messages;

private:
    QTemporaryDir dir_;
};
