#pragma once
#include <QObject>
#include <QString>

// How the link's chains reach the feature windows by name: open one (modeless,
// owned by the main window) and find the open one again. A window that is not
// built or not open is nullptr, and the chain then calls nothing.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual QObject *showWindow(const QString &name) = 0;
    virtual QObject *findWindow(const QString &name) const = 0;
};

// What the live data windows offer the chains that feed them.
class LiveDisplay {
public:
    virtual ~LiveDisplay() = default;
    virtual void setDataDisplay() = 0;
};

class DashDisplay {
public:
    virtual ~DashDisplay() = default;
    virtual void setDashDisplay() = 0;
};

class DataLogWriter {
public:
    virtual ~DataLogWriter() = default;
    virtual void saveLogData() = 0;
    // The stream that fed the log has ended (its display closed): the log ends cleanly.
    virtual void streamEnded() {}
};

// Calls `action` with the open window `name` when it has the interface T.
template <class T, class F>
void withWindow(const WindowHost &host, const QString &name, F &&action)
{
    if (auto *t = dynamic_cast<T *>(host.findWindow(name)))
        action(*t);
}
