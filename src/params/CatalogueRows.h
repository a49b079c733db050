#pragma once
#include "lang/Texts.h"

#include <cstdint>

// The built-in rows of the 42 engine parameters and the rule that picks an
// entry's row from the engine type and the units. The builder stores the row;
// the overrides name their settings section after the same choice, so the two
// can never disagree on which variant an entry is in.
namespace catalogue {

struct ParamRow {
    const texts::Text *name;
    std::uint8_t size;  // 0: no registers are stored, 1: iniStr(0) only, 2: both
    std::uint8_t reg0;
    std::uint8_t reg1;
    std::int32_t minVal;
    std::int32_t warnVal;
    std::int32_t maxVal;
    std::int32_t tickerNum;
    std::int32_t subTickerNum;
    std::int32_t decPointNum;
};

struct ChosenRow {
    const ParamRow &row;
    const char *sectionSuffix; // "", "d", "f", "df" or "m"
};

// The row of entry `index` (0 to 41) under the given flags.
ChosenRow chooseRow(int index, bool diesel, bool fahr, bool mph);

} // namespace catalogue
