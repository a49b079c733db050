#pragma once
#include "common/ui/FeatureWindows.h"
#include "link/WindowHost.h"

// The real windows, shown and found by name as the main window does.
class WindowsByName : public WindowHost {
public:
    QObject *showWindow(const QString &name) override { return feature::show(name, nullptr); }
    QObject *findWindow(const QString &name) const override { return feature::find(name); }
};
