#pragma once
#include "common/ui/FeatureWindows.h"
#include "display/ChainWindow.h"
#include "display/WindowHost.h"

#include <QStringList>

// The real windows, shown and found by name as the main window does; the names shown are kept.
class WindowsByName : public WindowHost {
public:
    QObject *showWindow(const QString &name) override
    {
        opened << name;
        return feature::show(name, nullptr);
    }
    QObject *findWindow(const QString &name) const override { return feature::find(name); }
    // The window `name` as a chain drives it, with the interface T.
    template <class T>
    ChainWindow<T> window(const QString &name)
    {
        auto open = [name] { return dynamic_cast<T *>(feature::find(name)); };
        return {[this, name, open] {
                    opened << name;
                    feature::show(name, nullptr);
                    return open();
                },
                open};
    }
    QStringList opened;
};
