#include "app/ui/ChainWindows.h"

#include "common/ui/FeatureWindows.h"

namespace {

// The registered window `name`, with the interface T its chain drives.
template <class T>
ChainWindow<T> named(const QString &name, QWidget *owner)
{
    auto open = [name] { return dynamic_cast<T *>(feature::find(name)); };
    // Found again after showing: a window that closed as it opened is not there.
    return {[name, owner, open] {
                feature::show(name, owner);
                return open();
            },
            open};
}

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
    w.activeTest.displayShown = [] {
        return visible(QStringLiteral("ClassicDataDisplay")) || visible(QStringLiteral("ModernDataDisplay"));
    };
    w.activeTest.loggingShown = [] { return visible(QStringLiteral("EngineLoggingWindow")); };
    w.memoryRead = {named<AdrWatchReceiver>(memread::kAddressWatchWindow, owner),
                    named<RomDataReceiver>(memread::kRomDataWindow, owner)};
    w.mapTrace = named<MapTraceView>(maptrace::kWindow, owner);
    w.driving = {named<SpeedTrialView>(DrivingStates::kTrialWindow, owner),
                 named<TripView>(DrivingStates::kTripWindow, owner)};
    return w;
}
