#pragma once
#include "common/ui/FeatureWindows.h"
#include "display/ChainWindow.h"

#include <QStringList>

// The real windows, shown and found by name as the main window does; the names shown are kept.
class WindowsByName {
public:
    QObject *showWindow(const QString &name)
    {
        opened << name;
        return feature::show(name, nullptr);
    }
    QObject *findWindow(const QString &name) const { return feature::find(name); }
    // Shows (`show`) or finds the window `name`.
    QObject *lookup(const QString &name, bool show) { return show ? showWindow(name) : findWindow(name); }

    // The window `name` as a chain drives it, with the interface T.
    template <class T>
    ChainWindow<T> window(const QString &name)
    {
        auto open = [name] { return dynamic_cast<T *>(feature::find(name)); };
        return {[this, name, open] {
                    showWindow(name);
                    return open();
                },
                open};
    }
    QStringList opened;
};
