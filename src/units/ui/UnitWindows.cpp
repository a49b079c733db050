/*
 * Ties the name of each HICAS and air-bag window to a factory that builds it on request.
 * Registering creates no window and does not ask for the unit functions; both happen when a
 * factory runs.
 */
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

namespace {

// A window of type W on the functions `units` gives when it opens.
template <class W>
void registerWith(const QString &name, const std::function<UnitFunctions *()> &units)
{
    // The lambda holds its own copy of `units`, since it runs long after this call has returned
    // and a reference would dangle. W needs a constructor taking the owner and the unit functions.
    feature::registerWindow(name, [units](QWidget *owner) { return new W(owner, units()); });
}

} // namespace

void registerUnitWindows(const std::function<UnitFunctions *()> &units)
{
    using C = HicasAirBagChains;
    registerWith<HicasCodesWindow>(C::kHicasCodesWindow, units);
    registerWith<AirBagCodesWindow>(C::kAirBagCodesWindow, units);
    registerWith<AirBagPastCodesWindow>(C::kAirBagPastCodesWindow, units);
    registerWith<AirBagDiscNumberWindow>(C::kDiscNumberWindow, units);
    registerWith<HicasActiveTestWindow>(C::kHicasActiveTestWindow, units);
    registerWith<HicasClassicDisplay>(C::kHicasClassicDisplayWindow, units);
    registerWith<HicasLoggingWindow>(C::kHicasLoggingWindow, units);
    // The anti-aliased display comes back empty when it has nothing to show.
    feature::registerWindow(C::kHicasModernDisplayWindow,
                            [units](QWidget *owner) { return HicasModernDisplay::make(owner, units()); });
}
