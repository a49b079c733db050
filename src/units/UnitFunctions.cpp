#include "units/UnitFunctions.h"

#include "params/UserPreferences.h"
#include "link/UnitIdentification.h"

UnitFunctions::UnitFunctions(EcuLink &link, MainView &view, WindowHost &host, std::function<void()> connectHICAS,
                             std::function<void()> connectAirbag, QObject *parent)
    : QObject(parent), link_(link), view_(view), host_(host), connectHICAS_(std::move(connectHICAS)),
      connectAirbag_(std::move(connectAirbag)), chains_(link, host, view.runState(), view.preferences())
{
}

UnitFunctions::~UnitFunctions() = default;

bool UnitFunctions::start(const QString &window, void (HicasAirBagChains::*firstStep)(), void (*disable)(MainView &))
{
    // The window first: without it the chain would stream for nobody with the buttons off.
    if (!host_.showWindow(window))
        return false;
    if (firstStep)
        (chains_.*firstStep)();
    disable(view_);
    return true;
}

void UnitFunctions::showHicasDisplay()
{
    const QString window =
        view_.preferences().modernGauges() ? HicasAirBagChains::kHicasModernDisplayWindow : HicasAirBagChains::kHicasClassicDisplayWindow;
    chains_.setDisplayWindow(window);
    start(window, &HicasAirBagChains::beginHicasDisplay, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasLogging()
{
    start(HicasAirBagChains::kHicasLoggingWindow, &HicasAirBagChains::beginHicasLogging, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasCodes()
{
    start(HicasAirBagChains::kHicasCodesWindow, &HicasAirBagChains::beginHicasCodes, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasActiveTest()
{
    // The window's own button starts the chain.
    start(HicasAirBagChains::kHicasActiveTestWindow, nullptr, &ident::disableHicasFunctions);
}

void UnitFunctions::showHicasLogAnalyser() { host_.showWindow(kLogAnalyser); }

void UnitFunctions::showAirBagCodes()
{
    start(HicasAirBagChains::kAirBagCodesWindow, &HicasAirBagChains::beginAirBagCodes, &ident::disableAirBagFunctions);
}

void UnitFunctions::showAirBagPastCodes()
{
    start(HicasAirBagChains::kAirBagPastCodesWindow, &HicasAirBagChains::beginAirBagPastCodes,
          &ident::disableAirBagFunctions);
}

void UnitFunctions::showAirBagDiscNumber()
{
    start(HicasAirBagChains::kDiscNumberWindow, &HicasAirBagChains::beginDiscNumber, &ident::disableAirBagFunctions);
}

namespace {
// Not while a unit may still wait for a value (the Connect would only ask for the ignition cycle
// again, which the user has declined), nor while every unit sleeps until the user's Connect, nor
// while Connect or the unit-id scan owns the link: the window's work has ended already.
bool mayReconnect(EcuLink &link)
{
    return link.port().isOpen() && !link.unitMayAwaitValue() && !link.awaitingConnect() && !link.handingOver();
}
} // namespace

void UnitFunctions::reconnectHICAS()
{
    if (mayReconnect(link_) && connectHICAS_)
        connectHICAS_();
}

void UnitFunctions::reconnectAirbag()
{
    if (mayReconnect(link_) && connectAirbag_)
        connectAirbag_();
}
