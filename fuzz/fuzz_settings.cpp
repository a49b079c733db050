// The settings file a user can edit, as the program reads it: the start-up pass and
// the preferences, the parameter catalogue with its per-parameter sections and the
// gauge selections, then what the windows and dialogs read when they open. The input
// is the whole INI file.
#include "FuzzSupport.h"
#include "params/GaugeSelections.h"

#include "app/StartupSettings.h"
#include "display/DashAlerts.h"
#include "display/GaugeColours.h"
#include "driving/TripComputer.h"
#include "link/CommSettings.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "settings/ClassicColours.h"
#include "settings/GaugeSelection.h"
#include "settings/ParamRanges.h"
#include "settings/Preferences.h"
#include "tools/MapPresets.h"
#include "tools/MemoryReadStates.h"

#include "params/SharedData.h"

namespace {
// The selections the catalogue builds: no main window here.
GaugeSelections sel;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A fresh store over the file: nothing of the previous input stays.
    settings::setLocation(QString());
    fuzz::writeFile(QStringLiteral("NTorvane.ini"), fuzz::bytes(data, size));
    settings::setLocation(fuzz::folder());
    resetShared();

    // Start-up, as the main window's load handler runs it (the language file has its own target).
    startup::writeDefaults(fuzz::folder());
    startup::StatusPanels panels;
    UserPreferences prefs;
    (void)startup::readPreferences(panels, prefs); // a value that does not read takes its default
    buildEngineCatalogue(prefs, sel);
    (void)startup::autoConnectWanted();
    (void)loadDisplaySelection(sel);
    (void)loadDashSelection(sel);

    // What the windows and dialogs read when they open.
    (void)GaugeColours::read();
    (void)dash::readLimits();
    (void)comms::load();
    (void)comms::storedPortName();
    (void)mappresets::check(mappresets::stored(), false);
    (void)mappresets::romCommand();
    (void)memread::commandFromSettings();
    const int last = ranges::lastSaved();
    (void)ranges::load(last);
    (void)classic_colours::load();
    (void)preferences::load(preferences::Fields{});
    (void)selection::storedRpm();
    (void)selection::storedSpeed();
    for (int r = 0; r < 4; ++r)
        (void)selection::storedRegisterTicked(sel, r);
    driving::TripComputer trip;
    trip.load();
    trip.start(0);
    trip.sample(3000, 100, 2.5, 1000);
    (void)trip.figures(false);
    return 0;
}
