#pragma once
#include <QString>
#include <cstdint>

class UserPreferences;

// The user's per-parameter gauge settings: one settings section per catalogue
// entry and variant, holding minVal, warnVal, maxVal, decPoint, ticker,
// subTicker and vAlert.

// The section of catalogue entry `paramNum` for the variant the builder picks under
// the given flags: "Param" + index + "", "d", "f", "df" or "m". Fails (RunFailure)
// for an index outside 0 to 41.
QString paramSection(int paramNum, bool diesel, bool fahr, bool mph);
// The same under the preferences' diesel, fahrenheit and mph.
QString paramSection(int paramNum, const UserPreferences &prefs);

// Takes each stored value of section `param` over into catalogue entry paramNum and
// writes the record's current value under each key that is missing or empty. Numbers
// read with "." or "," as the decimal point. A text the parameter settings dialog would
// refuse (not a number, decimals other than 0 to 2, division counts beyond the dial's
// bounds of GaugeDivisions.h, a minimum not below the maximum) leaves the record's value
// for that key alone and is noted to be told (UnreadableSettings.h).
// Not guarded: a failed write or an index outside 0 to 41 throws RunFailure, leaving the
// keys before it done.
void checkParam(const QString &param, std::int16_t paramNum);
