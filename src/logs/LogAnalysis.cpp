/*
 * Turns a loaded column into what the graph draws: values, then scales, then positions, with no
 * state kept between calls. The scale from yScaleFor is meant to be passed to traceY with the same
 * height and column, and the one from xScaleFor to cursorFromX with the same record bounds, which
 * reverses it to find a record. Widths are rounded to whole twips before zooming or working out
 * the scroll range.
 */
#include "logs/LogAnalysis.h"

#include "logs/LogFileLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analyser {
namespace {

// In the default rounding mode nearbyint settles ties to even (2.5 gives 2, 3.5 gives 4); llround
// then only converts the type.
long long nearestWhole(double x) { return std::llround(std::nearbyint(x)); }

} // namespace

ScrollRange scrollRange(double graphWidth, double containerWidth)
{
    ScrollRange r;
    const long long overhang = std::max(0LL, nearestWhole(graphWidth - containerWidth));
    if (overhang > kScrollLimit) {
        // An overhang of 100000 gives step 4 and max 25000; the added 1 keeps max within
        // kScrollLimit.
        r.step = int(overhang / kScrollLimit + 1);
        // Rounded up, so that the bar's end shows the graph's end (the window stops the graph
        // there rather than a part of a step beyond it).
        r.max = int((overhang + r.step - 1) / r.step);
    } else {
        r.max = int(overhang);
        r.step = 1;
    }
    r.largeChange = r.max / 50 > 10 ? r.max / 50 : 10;
    return r;
}

double floorWidth(double containerWidth, std::int32_t recCount)
{
    return containerWidth < recCount ? double(recCount) : containerWidth;
}

double zoomInWidth(double width)
{
    const long long w = nearestWhole(width);
    // The quarter is cut to a whole number, so zooming in and out need not return to the start:
    // 1000, 1250, 938. Widths under 4 stay put.
    return double(w + w / 4);
}

double zoomOutWidth(double width)
{
    const long long w = nearestWhole(width);
    return double(w - w / 4);
}

std::int32_t traceColour(int column)
{
    static constexpr std::int32_t kPalette[15] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF,
    };
    // The second modulo brings a negative column into range: -1 gives entry 14.
    return kPalette[((column % 15) + 15) % 15];
}

bool isOnText(QStringView text)
{
    return text == u"on" || text == u"On" || text == u"Rich" || text == u"High";
}

std::optional<double> traceValue(const LogData &column, const logs::LogField &field)
{
    if (!column.isGauge())
        return field.textIs("on") || field.textIs("On") || field.textIs("Rich") || field.textIs("High") ? 1.0 : 0.0;
    const std::optional<float> v = field.value();
    if (!v)
        return std::nullopt;
    return double(*v);
}

std::optional<double> traceValue(const LogData &column, QStringView field)
{
    if (!column.isGauge())
        return isOnText(field) ? 1.0 : 0.0;
    const std::optional<float> v = logs::numberFromText(field);
    if (!v)
        return std::nullopt;
    return double(*v);
}

TraceValues traceValues(const logs::LogTable &table, int column, const LogData &data)
{
    TraceValues out;
    out.values.reserve(std::size_t(std::max(0, table.recordCount())));
    const bool numeric = data.isGauge();
    table.forEachInColumn(column, [&](const logs::LogField &field) {
        if (!numeric) {
            out.values.push_back(
                field.textIs("on") || field.textIs("On") || field.textIs("Rich") || field.textIs("High") ? 1.0f : 0.0f);
            return;
        }
        if (const auto v = field.value()) {
            out.values.push_back(*v);
        } else {
            // The gap keeps its place, so an index into values still matches its record.
            out.values.push_back(std::numeric_limits<float>::quiet_NaN());
            ++out.badFields;
        }
    });
    return out;
}

float xScaleFor(double width, std::int32_t firstRec, std::int32_t recCount)
{
    const std::int32_t spread = recCount - firstRec;
    return spread > 0 ? float(width / spread) : float(width);
}

float yScaleFor(double height, const LogData &column)
{
    const double range = double(column.Max()) - double(column.Min());
    // A range of zero would divide by zero; the fixed scale leaves a constant column at its Min
    // height.
    return range == 0 ? float(height * 0.95 / 2) : float(height * 0.95 / range);
}

float traceY(double height, const LogData &column, float yScale, double value)
{
    return float(height * 0.97 - (value - column.Min()) * yScale);
}

std::int32_t cursorFromX(double x, float xScale, std::int32_t firstRec, std::int32_t recCount)
{
    if (!(xScale > 0))
        return firstRec;
    const double r = std::nearbyint(x / xScale + firstRec);
    // Written negated so that NaN also ends here, before the cast to an integer.
    if (!(r < recCount))
        return recCount;
    if (r < firstRec)
        return firstRec;
    return std::int32_t(r);
}

std::optional<LayoutUnits> layoutUnits(double outerWidth, double outerHeight)
{
    const long long w = nearestWhole(outerWidth);
    const long long h = nearestWhole(outerHeight);
    LayoutUnits u;
    u.colUnit = int(std::max(0LL, w / 6));
    u.rowUnit = int(std::max(0LL, h / 13));
    if (u.rowUnit <= 0)
        return std::nullopt;
    const double ratio = double(u.colUnit) / u.rowUnit;
    // With rowUnit 600, colUnit 2000 is used as it is, while 3000 is capped at 2160.
    const long long base = ratio < 3.6 ? u.colUnit : nearestWhole(3.6 * u.rowUnit);
    if (base > 32767)
        return std::nullopt;
    u.fontBase = int(base);
    return u;
}

} // namespace analyser
