#pragma once
#include "lang/Texts.h"

#include <QString>
#include <optional>

class UserPreferences;

// The gauge range and look of one catalogue entry as the parameter settings
// dialog edits it: the six number texts and the visual alert, their checks,
// and the save into the entry's settings section and the catalogue.
namespace ranges {

enum class Box { Min, Warn, Max, DecPoint, Ticker, SubTicker };

struct Fields {
    QString min;
    QString warn;
    QString max;
    QString decPoint;
    QString ticker;
    QString subTicker;
    bool alert = false;
};

struct Refusal {
    Box box;
    const texts::Text *text;
    // What the box takes, said after the text.
    const char *hint = "";
};

// The refusal as the user reads it: the text, then what to type.
QString message(const Refusal &refusal);

// Catalogue entry `index` as the boxes show it; nothing for an index outside 0 to 41.
std::optional<Fields> load(int index);

// The list position to open on: ParamSet\Last, or 0 when it names no entry.
int lastSaved();

// The checks in their order (Max before Warn); the first that fails, or nothing.
// A number must also fit the catalogue field, since the catalogue builder reads it back,
// and the division counts the dial's bounds.
std::optional<Refusal> check(const Fields &fields);

enum class SaveResult { Saved, Refused, StoreFailed };
// Writes the seven keys of the entry's section for the variant `prefs` are in (each number as
// it was accepted, with "." as the decimal point) and
// ParamSet\Last, makes sure they reached the file, then sets the catalogue entry.
// Refused when the fields fail a check or the index names no entry.
SaveResult save(int index, const Fields &fields, const UserPreferences &prefs);

} // namespace ranges
