#pragma once
#include <QObject>
#include <QString>

// How the chains reach the feature windows by name: open one (modeless,
// owned by the main window) and find the open one again. A window that is not
// built or not open is nullptr, and the chain then calls nothing.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual QObject *showWindow(const QString &name) = 0;
    virtual QObject *findWindow(const QString &name) const = 0;
};

// Calls `action` with the open window `name` when it has the interface T.
template <class T, class F>
void withWindow(const WindowHost &host, const QString &name, F &&action)
{
    if (auto *t = dynamic_cast<T *>(host.findWindow(name)))
        action(*t);
}
