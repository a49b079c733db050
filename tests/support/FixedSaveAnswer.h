#pragma once
#include "logs/SaveFileAsker.h"

#include <QString>
#include <utility>

// Answers the log's save question with one path, as a user who types it would.
class FixedSaveAnswer : public logs::SaveFileAsker {
public:
    explicit FixedSaveAnswer(QString path) : path_(std::move(path)) {}
    QString ask(const logs::SaveFileQuestion &) override { return path_; }

private:
    QString path_;
};
