#include "display/LampBand.h"

#include <algorithm>
#include <cmath>

namespace lampband {

namespace {

std::int32_t lineOf(std::int32_t points) { return std::int32_t(std::ceil(points * kTwipsPerPoint)); }

} // namespace

Band fit(const Band &designed, std::int32_t inside, double controls)
{
    Band band = designed;
    if (inside <= 0 || designed.rowH <= 0 || designed.points <= 0)
        return band; // no lamp text to place

    // The rows leave at least the smallest readable lines, and the controls their share.
    const std::int32_t leastLines = kLines * lineOf(std::min(designed.points, kMinPoints));
    band.rowH = std::min({designed.rowH, (inside - leastLines) / 3, std::int32_t(inside / (3 + controls))});
    band.rowH = std::max<std::int32_t>(band.rowH, 0);
    const std::int32_t room = inside - 3 * band.rowH;
    band.points = std::clamp(std::int32_t(room / (kLines * kTwipsPerPoint)), 1, designed.points);
    if (band.rowH == designed.rowH && 3 * designed.pitch + lineOf(designed.points) <= room &&
        designed.pitch >= lineOf(designed.points))
        return designed; // the design fits: nothing moves
    const std::int32_t line = lineOf(band.points);
    // As far apart as designed where the band lets them, never closer than a line.
    band.pitch = std::min(std::max(designed.pitch, line), (room - line) / (kLines - 1));
    band.pitch = std::max(band.pitch, line);
    return band;
}

} // namespace lampband
