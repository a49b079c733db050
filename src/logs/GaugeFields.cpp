#include "logs/GaugeFields.h"

#include <cmath>
#include <limits>

namespace logs {
namespace {

// The largest single-precision number below 2^31.
constexpr float kHighest = 2147483520.0f;
constexpr float kLowest = -2147483648.0f;

} // namespace

bool gaugeHolds(float value) { return value >= kLowest && value <= kHighest; }

std::int32_t fitToGauge(LogData &column, const LogTable &table, int c, std::int32_t numbers)
{
    std::int32_t bad = table.recordCount() - numbers;
    if (gaugeHolds(column.Min()) && gaugeHolds(column.Max()))
        return bad;
    bool any = false;
    float min = 0;
    float max = 0;
    table.forEachInColumn(c, [&](const LogField &field) {
        const auto v = field.value();
        if (!v)
            return;
        if (!gaugeHolds(*v)) {
            ++bad;
            return;
        }
        if (!any || *v < min)
            min = *v;
        if (!any || *v > max)
            max = *v;
        any = true;
    });
    column.setMin(min);
    column.setMax(max);
    return bad;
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
