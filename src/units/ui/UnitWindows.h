#pragma once
#include <functional>

class UnitFunctions;

// Registers the HICAS and air-bag windows by name with the main window's feature windows;
// each window works with the unit functions `units` gives when it opens.
void registerUnitWindows(const std::function<UnitFunctions *()> &units);
