#pragma once
#include <cstdint>

// The band under the three gauge rows of the data display and replay windows: four lamp
// lines in each lamp column, beside the window's own controls. The layouts design it from
// the window's outer size, title bar included; a short window's inside may not hold what
// that design puts there. All lengths in twips, sizes in points.
namespace lampband {

constexpr int kLines = 4;
// Height of a line of bold Arial per point of its size, with a little to spare.
constexpr double kTwipsPerPoint = 24;
// The smallest lamp text that stays readable.
constexpr int kMinPoints = 7;

// The smallest window (inside, in pixels) whose lamp states, a 350th of a column high in points,
// stay at kMinPoints or more; and below which the gauge rows have no room left to give.
constexpr int kLeastWidth = (4 * 350 * kMinPoints + 14) / 15 + 2;
constexpr int kLeastHeight = 240;

struct Band {
    std::int32_t rowH = 0;  // of each gauge row
    std::int32_t pitch = 0; // from one lamp line to the next
    std::int32_t points = 0; // of the lamp names; the states' are at most this
};

// `designed` as the layout makes it from the outer size; `inside` the window's inner height;
// `controls` the band's other controls as a share of a gauge row (they scale with the rows).
// A band that fits stays as designed. Else the lines close up and the text shrinks to fit,
// down to kMinPoints; the gauge rows give up what the lines and the controls need beyond that.
// The lines never overlap and the last one ends inside the window.
Band fit(const Band &designed, std::int32_t inside, double controls);

} // namespace lampband
