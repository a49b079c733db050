#pragma once
#include <QString>
#include <memory>

// The "open" question of the replay windows. The program asks with the platform's file
// dialog; a headless test installs an asker that answers at once.
namespace logs {

struct OpenFileQuestion {
    QString title;
    QString filter;        // "Log Files (*.log);;..."
    QString defaultSuffix; // "log"
};

class OpenFileAsker {
public:
    virtual ~OpenFileAsker() = default;
    // The chosen full path, or an empty text when the user cancelled.
    virtual QString ask(const OpenFileQuestion &question) = 0;
};

// nullptr: the windows use the platform's dialog.
void installOpenFileAsker(std::shared_ptr<OpenFileAsker> asker);
std::shared_ptr<OpenFileAsker> openFileAsker();

} // namespace logs
