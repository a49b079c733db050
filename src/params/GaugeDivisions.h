#pragma once
#include <cstdint>

// How many major divisions a classic dial may have, and minor divisions in each.
// The dial draws every tick one by one, so the counts are bounded wherever they
// come in: a hand-edited settings file or a typing slip must not make a redraw
// take seconds or never end. A 270-degree dial with 100 major divisions already
// has its numbers on top of each other; 100 x 100 ticks draw in a few milliseconds.
namespace divisions {

constexpr std::int32_t kMin = 1;
constexpr std::int32_t kMaxMajor = 100;
constexpr std::int32_t kMaxMinor = 100;

constexpr bool majorInRange(std::int32_t count) { return count >= kMin && count <= kMaxMajor; }
constexpr bool minorInRange(std::int32_t count) { return count >= kMin && count <= kMaxMinor; }

} // namespace divisions
