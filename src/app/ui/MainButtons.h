#pragma once
#include "link/MainView.h"

#include <optional>
#include <span>

// The main window's function buttons, page by page.
enum class Button {
    // engine page
    DataDisplay, DataLogging, SelfDiag, SpeedTrial, DashBoard, DataReplay, LogAnalyser, Trip,
    ActiveTest, RomData, AddressWatch, MapTrace, ConnectEngine,
    // air-bag page
    SelfDiagAirBag, PastSelfDiagAirBag, DiscNoAirBag, ConnectAirBag,
    // HICAS page
    DataDisplayHICAS, DataLoggingHICAS, SelfDiagHICAS, LogAnalyserHICAS, ActiveTestHICAS, ConnectHICAS,
    // wide-band page: the air/fuel ratio display and the controller's Connect
    WideBandDisplay, ConnectWideBand,
    Count
};

// The menu entries that wait for a connected engine.
enum class MenuEntry { Setup, DashboardSetup };

// What each of the link's unit controls is on the main window: the buttons it switches,
// in order, or the menu entry. The replay, the log analysers and the wide-band page need
// no unit the link connects, and no unit control switches them.
std::span<const Button> buttonsOf(UnitControl control);
std::optional<MenuEntry> menuEntryOf(UnitControl control);
