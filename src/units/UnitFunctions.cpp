#include "units/UnitFunctions.h"

#include "common/SharedData.h"
#include "link/UnitIdentification.h"

#include <QPointer>

namespace {
QPointer<UnitFunctions> g_instance;
}

UnitFunctions::UnitFunctions(EcuLink &link, MainView &view, WindowHost &host, std::function<void()> connectHICAS,
                             std::function<void()> connectAirbag, QObject *parent)
    : QObject(parent), link_(link), view_(view), host_(host), connectHICAS_(std::move(connectHICAS)),
      connectAirbag_(std::move(connectAirbag)), chains_(link, host)
{
    g_instance = this;
}

UnitFunctions::~UnitFunctions() = default;

UnitFunctions *UnitFunctions::instance() { return g_instance.data(); }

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
        shared().Modern ? HicasAirBagChains::kDataDisplayHICASmodern : HicasAirBagChains::kDataDisplayHICAS;
    chains_.setDisplayWindow(window);
    start(window, &HicasAirBagChains::stopDataDataDispHICAS, &ident::disableHICASbtns);
}

void UnitFunctions::showHicasLogging()
{
    start(HicasAirBagChains::kDataLogHICAS, &HicasAirBagChains::stopDataDataLogHICAS, &ident::disableHICASbtns);
}

void UnitFunctions::showHicasCodes()
{
    start(HicasAirBagChains::kSelfDiagHICAS, &HicasAirBagChains::stopDataSelfDiagHICAS, &ident::disableHICASbtns);
}

void UnitFunctions::showHicasActiveTest()
{
    // The window's own button starts the chain.
    start(HicasAirBagChains::kActiveTestHICAS, nullptr, &ident::disableHICASbtns);
}

void UnitFunctions::showHicasLogAnalyser() { host_.showWindow(kLogAnalyzer); }

void UnitFunctions::showAirBagCodes()
{
    start(HicasAirBagChains::kSelfDiagAirBag, &HicasAirBagChains::stopDataSelfDiagAirBag, &ident::disableAirBagbtns);
}

void UnitFunctions::showAirBagPastCodes()
{
    start(HicasAirBagChains::kSelfDiagAirBagPast, &HicasAirBagChains::stopDataSelfDiagAirBagPast,
          &ident::disableAirBagbtns);
}

void UnitFunctions::showAirBagDiscNumber()
{
    start(HicasAirBagChains::kDiscNoAirBag, &HicasAirBagChains::stopDataDiscNoAirBag, &ident::disableAirBagbtns);
}

void UnitFunctions::reconnectHICAS()
{
    if (link_.port().portOpen() && connectHICAS_)
        connectHICAS_();
}

void UnitFunctions::reconnectAirbag()
{
    if (link_.port().portOpen() && connectAirbag_)
        connectAirbag_();
}
