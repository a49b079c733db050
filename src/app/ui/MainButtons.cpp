/*
 * Translates a unit control into what it switches on the main window. The two lookups complement
 * each other: a control with a menu entry gets an empty button span, and one with buttons gets no
 * entry, so MainWindow can ask both and act on what comes back.
 */
#include "app/ui/MainButtons.h"

#include <array>

namespace {

// Order matters: MainWindow::controlEnabled() reads only the first button, here DataDisplay, as
// the state of all nine. The arrays have static storage, so spans over them stay valid after
// buttonsOf() returns.
constexpr std::array kEngineFunctions{Button::DataDisplay, Button::DataLogging, Button::ActiveTest,
                                      Button::SpeedTrial,  Button::SelfDiag,    Button::RomData,
                                      Button::AddressWatch, Button::MapTrace,   Button::DashBoard};
constexpr std::array kTripComputer{Button::Trip};
constexpr std::array kHicasFunctions{Button::DataDisplayHICAS, Button::DataLoggingHICAS, Button::ActiveTestHICAS,
                                     Button::SelfDiagHICAS};
constexpr std::array kAirBagFunctions{Button::SelfDiagAirBag, Button::PastSelfDiagAirBag, Button::DiscNoAirBag};
constexpr std::array kEngineConnect{Button::ConnectEngine};
constexpr std::array kHicasConnect{Button::ConnectHICAS};
constexpr std::array kAirBagConnect{Button::ConnectAirBag};

} // namespace

std::span<const Button> buttonsOf(UnitControl control)
{
    switch (control) {
    case UnitControl::EngineFunctions: return kEngineFunctions;
    case UnitControl::TripComputer: return kTripComputer;
    case UnitControl::HicasFunctions: return kHicasFunctions;
    case UnitControl::AirBagFunctions: return kAirBagFunctions;
    case UnitControl::EngineConnect: return kEngineConnect;
    case UnitControl::HicasConnect: return kHicasConnect;
    case UnitControl::AirBagConnect: return kAirBagConnect;
    // These two fall through to the empty span; menuEntryOf() answers for them.
    case UnitControl::EngineSetup:
    case UnitControl::DashboardSetup: break;
    }
    return {};
}

std::optional<MenuEntry> menuEntryOf(UnitControl control)
{
    if (control == UnitControl::EngineSetup)
        return MenuEntry::Setup;
    if (control == UnitControl::DashboardSetup)
        return MenuEntry::DashboardSetup;
    return std::nullopt;
}
