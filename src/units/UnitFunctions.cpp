#include "units/UnitFunctions.h"

#include "params/UserPreferences.h"
#include "link/UnitIdentification.h"

UnitFunctions::UnitFunctions(ChainExchange &exchange, const LinkStatus &status, MainView &view, UnitWindows windows,
                             std::function<void()> connectHICAS, std::function<void()> connectAirbag, QObject *parent)
    : QObject(parent), exchange_(exchange), status_(status), view_(view), windows_(windows),
      connectHICAS_(std::move(connectHICAS)), connectAirbag_(std::move(connectAirbag)),
      chains_(exchange, std::move(windows), view.runState(), view.preferences())
{
}

UnitFunctions::~UnitFunctions() = default;

template <class T>
bool UnitFunctions::start(const ChainWindow<T> &window, void (HicasAirBagChains::*firstStep)(), void (*disable)(MainView &))
{
    // The window first: without it the chain would stream for nobody with the buttons off.
    if (!window.show())
        return false;
    if (firstStep)
        (chains_.*firstStep)();
    disable(view_);
    return true;
}

void UnitFunctions::showHicasDisplay()
{
    const bool modern = view_.preferences().modernGauges();
    chains_.setModernDisplay(modern);
    start(modern ? windows_.hicasModernDisplay : windows_.hicasClassicDisplay, &HicasAirBagChains::beginHicasDisplay, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasLogging()
{
    start(windows_.hicasLogging, &HicasAirBagChains::beginHicasLogging, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasCodes()
{
    start(windows_.hicasCodes, &HicasAirBagChains::beginHicasCodes, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasActiveTest()
{
    // The window's own button starts the chain.
    start(windows_.hicasActiveTest, nullptr, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasLogAnalyser() { windows_.showLogAnalyser(); }

void UnitFunctions::showAirBagCodes()
{
    start(windows_.airBagCodes, &HicasAirBagChains::beginAirBagCodes, &ident::disableAirBagFunctions);
}

void UnitFunctions::showAirBagPastCodes()
{
    start(windows_.airBagPastCodes, &HicasAirBagChains::beginAirBagPastCodes,
          &ident::disableAirBagFunctions);
}

void UnitFunctions::showAirBagDiscNumber()
{
    start(windows_.discNumber, &HicasAirBagChains::beginDiscNumber, &ident::disableAirBagFunctions);
}

namespace {
// Not while a unit may still wait for a value (the Connect would only ask for the ignition cycle
// again, which the user has declined), nor while every unit sleeps until the user's Connect, nor
// while Connect or the unit-id scan owns the link: the window's work has ended already.
bool mayReconnect(const LinkStatus &link)
{
    return link.port().isOpen() && !link.unitMayAwaitValue() && !link.awaitingConnect() && !link.handingOver();
}
} // namespace

void UnitFunctions::reconnectHICAS()
{
    if (mayReconnect(status_) && connectHICAS_)
        connectHICAS_();
}

void UnitFunctions::reconnectAirbag()
{
    if (mayReconnect(status_) && connectAirbag_)
        connectAirbag_();
}
