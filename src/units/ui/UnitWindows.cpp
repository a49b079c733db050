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
    feature::registerWindow(C::kSelfDiagHICAS, &HicasCodesWindow::create);
    feature::registerWindow(C::kSelfDiagAirBag, &AirBagCodesWindow::create);
    feature::registerWindow(C::kSelfDiagAirBagPast, &AirBagPastCodesWindow::create);
    feature::registerWindow(C::kDiscNoAirBag, &AirBagDiscNumberWindow::create);
    feature::registerWindow(C::kActiveTestHICAS, &HicasActiveTestWindow::create);
    feature::registerWindow(C::kDataDisplayHICAS, &HicasClassicDisplay::create);
    feature::registerWindow(C::kDataDisplayHICASmodern, &HicasModernDisplay::create);
    feature::registerWindow(C::kDataLogHICAS, &HicasLoggingWindow::create);
}
