/*
 * Registers a factory under its class name for each feature window, so that a window can be opened
 * by name through the feature registry. The helpers at the top fetch what the factories hand over,
 * such as the link, live values, stream, selections and preferences, from MainWindow::instance().
 * They run when a window is opened, not when it is registered, so registering does not need a main
 * window to exist yet. The unit and wide-band windows are registered by functions of their own,
 * which receive lookups to call later.
 */
#include "app/ui/RegisterWindows.h"

#include "app/ui/MainWindow.h"
#include "common/ui/FeatureWindows.h"
#include "display/ui/ClassicDataDisplay.h"
#include "driving/ui/WideBandFunctions.h"
#include "driving/ui/SpeedTrialWindow.h"
#include "driving/ui/TripComputerWindow.h"
#include "display/ui/ClassicDashboard.h"
#include "display/ui/ModernDashboard.h"
#include "display/ui/ModernDataDisplay.h"
#include "settings/ui/CommSettingsDialog.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "logs/ui/ClassicReplayWindow.h"
#include "logs/ui/ModernReplayWindow.h"
#include "logs/ui/LogAnalyserWindow.h"
#include "settings/ui/GaugeColoursDialog.h"
#include "settings/ui/DashboardSettingsDialog.h"
#include "settings/ui/ParameterSettingsDialog.h"
#include "settings/ui/PreferencesDialog.h"
#include "settings/ui/DisplaySettingsDialog.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/MapTraceWindow.h"
#include "tools/ui/RomReadWindow.h"
#include "tools/ui/ActiveTestWindow.h"
#include "tools/ui/EngineCodesWindow.h"
#include "units/ui/UnitWindows.h"

namespace {

// The windows get the main window's link (the exchange of the chains they start and show),
// view and commands as they open; before the main window exists (or after it is gone) they
// get none and send nothing.
ChainExchange *mainLink()
{
    // Asked for again on each call and never kept, because the main window can appear or go
    // between two openings.
    MainWindow *main = MainWindow::instance();
    return main ? &main->exchange() : nullptr;
}

// The pointer converts to MainView directly and null stays null, so this needs no check; the
// helpers that call a member on the main window do.
MainView *mainView() { return MainWindow::instance(); }

LiveValues *mainLive()
{
    MainWindow *main = MainWindow::instance();
    return main ? &main->liveValues() : nullptr;
}

const StreamSelection *mainStream()
{
    MainWindow *main = MainWindow::instance();
    return main ? &main->streamSelection() : nullptr;
}

// The saved selections; none before the main window exists (nothing opens then).
GaugeSelections *mainSelections()
{
    MainWindow *main = MainWindow::instance();
    return main ? &main->gaugeSelections() : nullptr;
}

// What the settings dialogs change: the main window's selections, or ones of their own
// that nothing reads when there is no main window.
GaugeSelections &selectionsToChange()
{
    // Static, so the reference returned below stays valid after the call. Both selection dialogs
    // would share this one object, and it keeps their changes until the program ends.
    static GaugeSelections unused;
    GaugeSelections *selections = mainSelections();
    return selections ? *selections : unused;
}

MainCommands *mainCommands() { return MainWindow::instance(); }

const WideBandReadings *mainWideBand()
{
    MainWindow *main = MainWindow::instance();
    return main ? &main->wideBandReadings() : nullptr;
}

// The main window's preferences; the defaults before it exists.
const UserPreferences &mainPreferences()
{
    MainWindow *main = MainWindow::instance();
    return main ? main->preferences() : UserPreferences::defaults();
}

// Whether the main window offers the wide-band display.
bool wideBandInUse()
{
    const MainWindow *main = MainWindow::instance();
    // The button's enabled state is the answer, so it can change while the main window lives;
    // without a main window it is false.
    return main && main->buttonEnabled(Button::WideBandDisplay);
}

} // namespace

void registerFeatureWindows()
{
    // The helpers are called inside the lambda, at opening. Calling them out here and capturing
    // the results would fix whatever main window, or null, exists at registration.
    feature::registerWindow(QStringLiteral("CommSettingsDialog"),
                            [](QWidget *owner) { return new CommSettingsDialog(owner, mainCommands(), mainView()); });
    feature::registerWindow(QStringLiteral("ClassicDataDisplay"), [](QWidget *owner) { return ClassicDataDisplay::create(owner, mainLink(), mainLive(), mainStream(), mainSelections()); });
    // Constructed directly, so this factory never returns null, unlike the ModernDashboard one
    // below.
    feature::registerWindow(QStringLiteral("ClassicDashboard"), [](QWidget *owner) { return new ClassicDashboard(owner, mainLink(), mainLive(), mainStream(), mainSelections()); });
    // The anti-aliased windows come back empty when their drawing session cannot start.
    feature::registerWindow(QStringLiteral("ModernDashboard"),
                            [](QWidget *owner) { return ModernDashboard::create(owner, mainLink(), mainLive(), mainStream(), mainSelections()); });
    feature::registerWindow(QStringLiteral("ModernDataDisplay"),
                            [](QWidget *owner) { return ModernDataDisplay::create(owner, mainLink(), mainLive(), mainStream(), mainSelections(), mainPreferences()); });
    feature::registerWindow(QStringLiteral("EngineLoggingWindow"), [](QWidget *owner) { return new EngineLoggingWindow(owner, mainLink(), mainLive(), mainSelections()); });
    feature::registerWindow(QStringLiteral("EngineCodesWindow"), [](QWidget *owner) { return new EngineCodesWindow(owner, mainLink(), mainPreferences()); });
    feature::registerWindow(QStringLiteral("ActiveTestWindow"),
                            [](QWidget *owner) { return new ActiveTestWindow(owner, mainLink(), mainView()); });
    feature::registerWindow(QStringLiteral("RomReadWindow"), [](QWidget *owner) { return new RomReadWindow(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("AddressWatchWindow"), [](QWidget *owner) { return new AddressWatchWindow(owner, mainLink()); });
    // mainWideBand() is evaluated once, at opening, but wideBandInUse is passed as a function, so
    // the window can ask again after the button's state has changed.
    feature::registerWindow(QStringLiteral("MapTraceWindow"),
                            [](QWidget *owner) { return new MapTraceWindow(owner, mainLink(), mainLive(), mainWideBand(), &wideBandInUse); });
    // This dialog and the next change the same selections object that the data displays and
    // dashboards receive through mainSelections().
    feature::registerWindow(QStringLiteral("DisplaySettingsDialog"), [](QWidget *owner) { return new DisplaySettingsDialog(owner, mainPreferences(), selectionsToChange()); });
    feature::registerWindow(QStringLiteral("DashboardSettingsDialog"), [](QWidget *owner) { return new DashboardSettingsDialog(owner, mainPreferences(), selectionsToChange()); });
    feature::registerWindow(QStringLiteral("ParameterSettingsDialog"),
                            [](QWidget *owner) { return new ParameterSettingsDialog(owner, mainPreferences()); });
    feature::registerWindow(QStringLiteral("PreferencesDialog"), [](QWidget *owner) { return new PreferencesDialog(owner, mainCommands()); });
    // The only entry that passes a third argument to registerWindow; the others leave it out.
    feature::registerWindow(QStringLiteral("GaugeColoursDialog"), [](QWidget *owner) { return new GaugeColoursDialog(owner); }, true);
    feature::registerWindow(QStringLiteral("SpeedTrialWindow"), [](QWidget *owner) { return new SpeedTrialWindow(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("TripComputerWindow"), [](QWidget *owner) { return new TripComputerWindow(owner, mainLink(), mainLive(), mainPreferences()); });
    // The replay windows need nothing from the main window, so their create functions serve as
    // factories as they are.
    feature::registerWindow(QStringLiteral("ClassicReplayWindow"), &ClassicReplayWindow::create);
    feature::registerWindow(QStringLiteral("ModernReplayWindow"), &ModernReplayWindow::create);
    feature::registerWindow(QStringLiteral("LogAnalyserWindow"), [](QWidget *owner) { return new LogAnalyserWindow(owner); });
    // A lookup is handed over instead of a pointer, so the unit functions are found when asked
    // for, and null comes back while there is no main window.
    registerUnitWindows([]() -> UnitFunctions * {
        MainWindow *main = MainWindow::instance();
        return main ? &main->units() : nullptr;
    });
    // Passed by address, not called: the wide-band readings are looked up on each use.
    registerWideBandWindows(&mainWideBand);
}
