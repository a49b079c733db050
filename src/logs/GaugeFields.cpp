#include "logs/GaugeFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace logs {
namespace {

// The largest single-precision number below 2^31.
constexpr float kHighest = 2147483520.0f;
constexpr float kLowest = -2147483648.0f;

} // namespace

bool gaugeHolds(float value) { return std::isfinite(value); }

std::int32_t fitToGauge(LogData &column, const LogTable &table, std::int32_t numbers)
{
    // Beyond the whole 32-bit numbers a scale's ends can take, the scale stops at that bound;
    // the readings there still show as text, with the needle at the scale's end.
    column.setMin(std::clamp(column.Min(), kLowest, kHighest));
    column.setMax(std::clamp(column.Max(), kLowest, kHighest));
    return table.recordCount() - numbers;
}

void widenOutward(LogData &column)
{
    float low = std::floor(column.Min());
    float high = std::ceil(column.Max());
    if (!(high > low)) {
        // One step up, or down at the top of the range; a step is more than 1 beyond 2^24.
        high = std::ceil(std::nextafter(low, std::numeric_limits<float>::infinity()));
        if (high > kHighest) {
            high = low;
            low = std::floor(std::nextafter(low, -std::numeric_limits<float>::infinity()));
        }
    }
    column.setMin(low);
    column.setMax(high);
}

} // namespace logs
