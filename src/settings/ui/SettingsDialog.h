#pragma once
#include "common/ProgramTitle.h"
#include <QWidget>
#include <initializer_list>
#include <vector>

class MainCommands;
class QHBoxLayout;
class QVBoxLayout;
class QPushButton;
namespace selection {
enum class SaveResult;
}

// What the settings dialogs share: a fixed-size tool window centred on its owner the
// first time it shows, Save and Cancel that do not answer Enter, Cancel and Esc (from
// any control) closing without storing anything, and the messages of a refused Save.
class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    // Checks every field, stores them all (or nothing) and closes.
    virtual void save() = 0;
    void cancel();

protected:
    enum class FirstFocus { Default, Save };
    SettingsDialog(QWidget *owner, const QString &name, FirstFocus firstFocus = FirstFocus::Default);

    // The dialog's layout: the window takes the size its controls need and keeps it.
    QVBoxLayout *fixedSizeLayout();
    enum class ButtonRow {
        SaveLeftCancelRight,
        BothRight,
    };
    // Creates btnSave and btnCancel and returns their row.
    QHBoxLayout *saveCancelRow(ButtonRow row);
    // The Tab key visits the widgets in this order.
    void chainTabOrder(std::initializer_list<QWidget *> order);
    void chainTabOrder(const std::vector<QWidget *> &order);

    // A message with an OK button and the exclamation icon.
    static void warn(const QString &text, const QString &title = programTitle());
    // The end of a gauge selection's Save: closes, or says why nothing was put in force.
    void endSelectionSave(selection::SaveResult result);
    // The main window (none in some tests) re-reads the settings (it may show a message or
    // connect at once), then the dialog closes, unless it went away meanwhile.
    void applyAndClose(MainCommands *main);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void keepTitleWhole();

    FirstFocus firstFocus_;
    bool placed_ = false;
};
