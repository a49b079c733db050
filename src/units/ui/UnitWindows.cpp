#include "units/ui/UnitWindows.h"

#include "common/ui/FeatureWindows.h"
#include "units/HicasAirBagChains.h"
#include "units/ui/HicasActiveTestWindow.h"
#include "units/ui/HicasClassicDisplay.h"
#include "units/ui/HicasModernDisplay.h"
#include "units/ui/HicasLoggingWindow.h"
#include "units/ui/AirBagDiscNumberWindow.h"
#include "units/ui/AirBagCodesWindow.h"
#include "units/ui/AirBagPastCodesWindow.h"
#include "units/ui/HicasCodesWindow.h"

void registerUnitWindows()
{
    using C = HicasAirBagChains;
    feature::registerWindow(C::kHicasCodesWindow, &HicasCodesWindow::create);
    feature::registerWindow(C::kAirBagCodesWindow, &AirBagCodesWindow::create);
    feature::registerWindow(C::kAirBagPastCodesWindow, &AirBagPastCodesWindow::create);
    feature::registerWindow(C::kDiscNumberWindow, &AirBagDiscNumberWindow::create);
    feature::registerWindow(C::kHicasActiveTestWindow, &HicasActiveTestWindow::create);
    feature::registerWindow(C::kHicasClassicDisplayWindow, &HicasClassicDisplay::create);
    feature::registerWindow(C::kHicasModernDisplayWindow, &HicasModernDisplay::create);
    feature::registerWindow(C::kHicasLoggingWindow, &HicasLoggingWindow::create);
}
