#include "support/LinkRig.h"

#include "app/StartupSettings.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "support/WaitFor.h"

bool startWithDefaults(FakeView &view, bool portSearch, int baud)
{
    startup::writeDefaults("/opt");
    settings::write("Comms", "ComPortAuto", portSearch ? "1" : "0");
    // A baud of 0 or less leaves Speed as writeDefaults left it.
    if (baud > 0)
        settings::write("Comms", "Speed", QString::number(baud));
    startup::StatusPanels panels;
    if (!startup::readPreferences(panels, view.prefs))
        return false;
    // Must follow readPreferences, because the catalogue is built from what that read into prefs.
    buildEngineCatalogue(view.prefs, view.selections);
    return true;
}

bool connectEngine(LinkRig &rig, int baud)
{
    if (!startWithDefaults(rig.view, false, baud))
        return false;
    rig.connect.connectEngine();
    return waitFor([&] { return rig.view.ecu == "3F010"; }, 8000);
}

bool connectHicas(LinkRig &rig)
{
    rig.connect.connectHicas();
    return waitFor([&] { return rig.view.controlEnabled(UnitControl::HicasFunctions); }, 8000);
}

bool connectAirBag(LinkRig &rig)
{
    rig.connect.connectAirBag();
    return waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 8000);
}
