#include "units/ui/UnitWindows.h"

#include "common/ui/FeatureWindows.h"
#include "units/HicasAirBagChains.h"
#include "units/ui/frmActiveTestHICAS.h"
#include "units/ui/frmDataDisplayHICAS.h"
#include "units/ui/frmDataDisplayHICASmodern.h"
#include "units/ui/frmDataLogHICAS.h"
#include "units/ui/frmDiscNoAirBag.h"
#include "units/ui/frmSelfDiagAirBag.h"
#include "units/ui/frmSelfDiagAirBagPast.h"
#include "units/ui/frmSelfDiagHICAS.h"

void registerUnitWindows()
{
    using C = HicasAirBagChains;
    feature::registerWindow(C::kSelfDiagHICAS, &frmSelfDiagHICAS::create);
    feature::registerWindow(C::kSelfDiagAirBag, &frmSelfDiagAirBag::create);
    feature::registerWindow(C::kSelfDiagAirBagPast, &frmSelfDiagAirBagPast::create);
    feature::registerWindow(C::kDiscNoAirBag, &frmDiscNoAirBag::create);
    feature::registerWindow(C::kActiveTestHICAS, &frmActiveTestHICAS::create);
    feature::registerWindow(C::kDataDisplayHICAS, &frmDataDisplayHICAS::create);
    feature::registerWindow(C::kDataDisplayHICASmodern, &frmDataDisplayHICASmodern::create);
    feature::registerWindow(C::kDataLogHICAS, &frmDataLogHICAS::create);
}
