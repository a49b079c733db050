/*
 * Hands the chains callbacks in place of window pointers: for each window, one that shows it and
 * one that only looks it up. The lookup by name is repeated at each call, so no pointer to a
 * closed window is kept here. The three builders differ in which names and interfaces they pair.
 */
#include "app/ui/ChainWindows.h"

#include "common/ui/FeatureWindows.h"
#include "units/UnitFunctions.h"

namespace {

// The registered window `name`, with the interface T its chain drives.
template <class T>
ChainWindow<T> named(const QString &name, QWidget *owner)
{
    // The cast gives null both when no window is found and when the one found does not implement
    // T. The name is captured by copy because the reference may not outlive this call; owner stays
    // a bare pointer and must outlive the callbacks.
    auto open = [name] { return dynamic_cast<T *>(feature::find(name)); };
    // Found again after showing: a window that closed as it opened is not there.
    return {[name, owner, open] {
                feature::show(name, owner);
                return open();
            },
            open};
}

// A window that exists but is hidden counts as not visible.
bool visible(const QString &name)
{
    const QWidget *w = feature::find(name);
    return w && w->isVisible();
}

} // namespace

ServiceWindows serviceWindows(QWidget *owner)
{
    ServiceWindows w;
    w.selfDiag = named<SelfDiagView>(SelfDiagStates::kWindow, owner);
    // Asked afresh at each call, so the answer follows windows opened or closed later; either
    // design of the display counts.
    w.activeTest.displayShown = [] {
        return visible(QStringLiteral("ClassicDataDisplay")) || visible(QStringLiteral("ModernDataDisplay"));
    };
    w.activeTest.loggingShown = [] { return visible(QStringLiteral("EngineLoggingWindow")); };
    w.memoryRead = {named<AddressWatchReceiver>(memread::kAddressWatchWindow, owner),
                    named<RomDataReceiver>(memread::kRomDataWindow, owner)};
    w.mapTrace = named<MapTraceView>(maptrace::kWindow, owner);
    w.driving = {named<SpeedTrialView>(DrivingStates::kTrialWindow, owner),
                 named<TripView>(DrivingStates::kTripWindow, owner)};
    return w;
}

LiveDataWindows liveDataWindows(QWidget *owner)
{
    // Order matters: both LiveDisplay entries have one type, so swapping classic and modern would
    // still compile.
    return {named<LiveDisplay>(QStringLiteral("ClassicDataDisplay"), owner),
            named<LiveDisplay>(QStringLiteral("ModernDataDisplay"), owner),
            named<DashDisplay>(QStringLiteral("ClassicDashboard"), owner),
            named<DashDisplay>(QStringLiteral("ModernDashboard"), owner),
            named<DataLogWriter>(QStringLiteral("EngineLoggingWindow"), owner)};
}

UnitWindows unitWindows(QWidget *owner)
{
    using C = HicasAirBagChains;
    // The same holds here for the three UnitCodesView entries and the two LiveDisplay ones.
    UnitWindows w{named<UnitCodesView>(C::kHicasCodesWindow, owner),
                  named<LiveDisplay>(C::kHicasClassicDisplayWindow, owner),
                  named<LiveDisplay>(C::kHicasModernDisplayWindow, owner),
                  named<DataLogWriter>(C::kHicasLoggingWindow, owner),
                  named<SimulatedDriveView>(C::kHicasActiveTestWindow, owner),
                  named<UnitCodesView>(C::kAirBagCodesWindow, owner),
                  named<UnitCodesView>(C::kAirBagPastCodesWindow, owner),
                  named<DiscNumberView>(C::kDiscNumberWindow, owner)};
    w.showLogAnalyser = [owner] { feature::show(UnitFunctions::kLogAnalyser, owner); };
    return w;
}
