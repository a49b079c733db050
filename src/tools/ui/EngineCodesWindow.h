#pragma once
#include "link/ChainControl.h"
#include "link/LinkHandle.h"
#include "link/NoAnswer.h"
#include "tools/FaultCodes.h"
#include "tools/SelfDiagStates.h"
#include "params/UserPreferences.h"

#include <QWidget>

class ChainControl;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The engine fault-code window: lists the codes the fault-code chain hands it,
// clears them with Reset, and stops the stream when it closes.
class EngineCodesWindow : public QWidget, public SelfDiagView, public NoAnswerView {
    Q_OBJECT
public:
    // Commands go to `link`, or to the main window's link when none is given.
    // The codes are named for the engine `prefs` say.
    explicit EngineCodesWindow(QWidget *owner = nullptr, ChainControl *link = nullptr,
                               const UserPreferences &prefs = UserPreferences::defaults());

    void displayCodes(const faults::DiagBuffer &diagCodes) override;
    void EraseOldCodes() override;
    // In place of the list, until a list comes.
    void showListUnreadable() override;
    // NoAnswerView: a line under the list until the next code frame lists again.
    void showNoAnswer(const QString &text) override;

    QPushButton *btnReset() const { return btnReset_; }
    QGroupBox *codesBox() const { return codesBox_; }
    QPlainTextEdit *txtFaults() const { return txtFaults_; }
    // The list as written, lines ending in CR LF, and the insertion point in it.
    QString faultText() const { return text_; }
    int insertionPoint() const { return cursor_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reset();
    void setCaptions();
    void setText(const QString &text, int cursor);

    QPushButton *btnReset_ = nullptr;
    QGroupBox *codesBox_ = nullptr;
    QPlainTextEdit *txtFaults_ = nullptr;
    faults::DiagBuffer lastCodes{};
    QString text_;
    int cursor_ = 0;
    bool noteShown_ = false;
    LinkHandle<ChainControl> link_;
    const UserPreferences &prefs_;
    bool unloaded_ = false;
};
