#pragma once
#include "common/ui/FeatureWindows.h"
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
    QStringList opened;
};
