#pragma once
#include "units/UnitFunctions.h"

#include <QObject>
#include <functional>

// The unit windows by name, given to the unit chains as the main window gives its own:
// `lookup(name, true)` shows the window, `lookup(name, false)` finds the open one.
using WindowLookup = std::function<QObject *(const QString &name, bool show)>;

template <class T>
ChainWindow<T> windowByName(const WindowLookup &lookup, const QString &name)
{
    auto open = [lookup, name] { return dynamic_cast<T *>(lookup(name, false)); };
    return {[lookup, name, open] {
                lookup(name, true);
                return open();
            },
            open};
}

inline UnitWindows unitWindowsByName(const WindowLookup &lookup)
{
    using C = HicasAirBagChains;
    UnitWindows w{windowByName<UnitCodesView>(lookup, C::kHicasCodesWindow),
                  windowByName<LiveDisplay>(lookup, C::kHicasClassicDisplayWindow),
                  windowByName<LiveDisplay>(lookup, C::kHicasModernDisplayWindow),
                  windowByName<DataLogWriter>(lookup, C::kHicasLoggingWindow),
                  windowByName<SimulatedDriveView>(lookup, C::kHicasActiveTestWindow),
                  windowByName<UnitCodesView>(lookup, C::kAirBagCodesWindow),
                  windowByName<UnitCodesView>(lookup, C::kAirBagPastCodesWindow),
                  windowByName<DiscNumberView>(lookup, C::kDiscNumberWindow)};
    w.showLogAnalyser = [lookup] { lookup(UnitFunctions::kLogAnalyser, true); };
    return w;
}
