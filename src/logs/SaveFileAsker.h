#pragma once
#include <QString>
#include <memory>

// The "save as" question of the logging windows. The program asks with the
// platform's file dialog; a headless test installs an asker that answers at once.
namespace logs {

struct SaveFileQuestion {
    QString title;
    QString folder;        // where the dialog starts
    QString suggestedName; // without extension
    QString filter;        // "Log Files (*.log);;..."
    QString defaultSuffix; // "log"
};

class SaveFileAsker {
public:
    virtual ~SaveFileAsker() = default;
    // The chosen full path, or an empty text when the user cancelled.
    virtual QString ask(const SaveFileQuestion &question) = 0;
};

// nullptr: the windows use the platform's dialog.
void installSaveFileAsker(std::shared_ptr<SaveFileAsker> asker);
std::shared_ptr<SaveFileAsker> saveFileAsker();

} // namespace logs
