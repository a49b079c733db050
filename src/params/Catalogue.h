#pragma once
#include "params/ParamRecords.h"

class GaugeSelections;
class UserPreferences;

#include <cstdint>

// The engine catalogue builder: the 42 parameters, the adjustable registers and
// switch bits, the user's per-parameter overrides, then the display and
// dashboard selections with their frame lengths.

// Builds everything from the built-in tables under the preferences' diesel, fahrenheit and mph.
// A stored override or selection that does not read takes its default for that key alone;
// what was not read is told once the event loop is free (UnreadableSettings.h). A
// selection beyond the catalogue or a frame longer than 255 bytes ends the build silently
// where it stands; never throws.
void buildEngineCatalogue(const UserPreferences &prefs, GaugeSelections &selections);

// Reads the gauge selection from section "Setup" and sums the frame length from 0, as the build does. False
// when a selection is beyond the catalogue or the sum passes 255; the partial sum stays.
bool loadDisplaySelection(GaugeSelections &selections);
// The decimals a gauge shows for catalogue entry `index`: its stored decimals, or its built-in
// ones (under `prefs`) where the stored value lies outside a byte (the gauges take them as a byte).
std::uint8_t gaugeDecimals(int index, const GaugeInfo &entry, const UserPreferences &prefs);

// Reads the dashboard selection from section "Dashboard" and computes the dashboard frame length from 0, the same way.
bool loadDashSelection(GaugeSelections &selections);
