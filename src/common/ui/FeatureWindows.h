#pragma once
#include <QString>
#include <QWidget>
#include <functional>

// The windows of the feature subsystems, by name, so the main window can show
// them before they all exist: a name without a window shows nothing.
namespace feature {

using Factory = std::function<QWidget *(QWidget *owner)>;

void registerWindow(const QString &name, Factory factory, bool modal = false);
bool available(const QString &name);
// Shows the program-wide instance of the window (modeless, or modal when it
// was registered so); nullptr when no such window is built.
QWidget *show(const QString &name, QWidget *owner);
// The open instance, or nullptr.
QWidget *find(const QString &name);
// From now on `window` is not found by its name, though it may not be gone yet (it closes).
void forget(const QWidget *window);

} // namespace feature
