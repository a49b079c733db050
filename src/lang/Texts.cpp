/*
 * Collects the constants generated from Texts.inc into one vector, built on first call.
 */
#include "lang/Texts.h"

namespace texts {

const std::vector<Text> &all()
{
    static const std::vector<Text> table = {
#define TORVANE_TEXT(name, id, english) name,
#include "lang/Texts.inc"
#undef TORVANE_TEXT
    };
    return table;
}

} // namespace texts
