#pragma once
#include "app/LinkNotices.h"
#include "link/ConnectStates.h"
#include "link/EcuLink.h"
#include "link/UnitConnect.h"
#include "support/FakeView.h"
#include "support/WindowsByName.h"

// The link as the main window runs it, without the window: the link, a stand-in for the main
// window's controls, the windows by name, and Connect with its states. A test adds the chains
// it drives (a struct deriving from this one).
struct LinkRig {
    // What the link tells the user shows as the program shows it.
    LinkRig() { showLinkNotices(link); }
    EcuLink link;
    FakeView view;
    WindowsByName host;
    ConnectStates states{link, view};
    UnitConnect connect{link, view};
};

// The stored settings at their defaults (the port search on or off, the line at `baud` where
// one is given), read into the view's preferences as the program reads them at start, and the catalogue
// built from them into its selections. False when the preferences would not read.
bool startWithDefaults(FakeView &view, bool portSearch = false, int baud = 0);
// Starts with the defaults, then presses Connect: true once the simulated engine unit
// (part 3F010) is identified.
bool connectEngine(LinkRig &rig, int baud = 0);
// Presses Connect HICAS, or Connect Air Bag (the settings as they stand): true once the unit's
// functions are offered.
bool connectHicas(LinkRig &rig);
bool connectAirBag(LinkRig &rig);
