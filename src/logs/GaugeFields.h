#pragma once
#include "logs/LogData.h"
#include "logs/LogTable.h"

#include <cstdint>

// What a replay gauge can show of a numeric column. A gauge's scale ends are whole 32-bit
// numbers; a reading beyond them ("3e9") still shows as text, with the needle at the scale's
// end. Only a field that is no finite number is no reading.
namespace logs {

bool gaugeHolds(float value);

// For a numeric column of `table` holding `numbers` numeric fields: the fields a gauge cannot
// show (no number, or missing). A range reaching beyond the whole 32-bit numbers stops there.
std::int32_t fitToGauge(LogData &column, const LogTable &table, std::int32_t numbers);

// A scale taken from the data: out to the whole numbers below and above it (13.6 to 14.16
// gives 13 to 15), and never zero wide (a column that holds 5 alone gives 5 to 6).
void widenOutward(LogData &column);

} // namespace logs
