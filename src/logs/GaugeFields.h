#pragma once
#include "logs/LogData.h"
#include "logs/LogTable.h"

#include <cstdint>

// What a replay gauge can show of a numeric column. A gauge's scale ends are whole 32-bit
// numbers, so a reading beyond them ("3e9") can neither set a scale nor move a needle: it is a
// bad field of its column, like a text, and the gauge shows no reading there.
namespace logs {

bool gaugeHolds(float value);

// For a numeric column of `table` (column `c`) holding `numbers` numeric fields: the fields a
// gauge cannot show (no number, missing, or beyond what it holds). When the column's range
// reaches beyond what a gauge holds, the range is narrowed to the readings it holds (0 to 0
// when there are none).
std::int32_t fitToGauge(LogData &column, const LogTable &table, int c, std::int32_t numbers);

// A scale taken from the data: out to the whole numbers below and above it (13.6 to 14.16
// gives 13 to 15), and never zero wide (a column that holds 5 alone gives 5 to 6).
void widenOutward(LogData &column);

} // namespace logs
