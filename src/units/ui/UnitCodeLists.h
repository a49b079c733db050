#pragma once
#include "units/UnitFrames.h"

#include <QString>
#include <optional>

// The fixed English code texts of the HICAS and air-bag units and the lists
// their fault-code windows show.
namespace units {

// A list as the window holds it: lines ending in CR LF, and the insertion
// point after the last line written.
struct CodeListing {
    QString text;
    int cursor = 0;
};

// HICAS: the code bytes at even positions 2, 4, ... up to the count (at most
// 50), in frame order; code 54 ("No Faults") is listed only when no other code is.
std::optional<QString> hicasCodeText(std::uint8_t code);
QString hicasCodeLine(std::uint8_t code);
CodeListing listHicasCodes(const DiagBuffer &diagCodes);

// Air bag: every code byte up to the count (at most 50) gives a line, its text
// or, for a code without one, its number; only a count of 0 says "No DTC is
// detected".
std::optional<QString> airBagCodeText(std::uint8_t code);
QString airBagCodeLine(std::uint8_t code);
CodeListing listAirBagCodes(const DiagBuffer &diagCodes);

} // namespace units
