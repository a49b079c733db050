/*
 * Turns record counts, state texts and window sizes into the numbers a replay window needs, with
 * no widget involved. ReplayLayout::fromOuterSize runs first: it derives the cell size in twips
 * and lets the lamp band adjust the row height. Every placement method then works from those
 * stored results, so all parts move together, and toPixels converts a finished rectangle for the
 * screen.
 */
#include "logs/ReplayLayout.h"

#include "display/LampBand.h"

#include <algorithm>
#include <cmath>

namespace replay {

PositionScale positionScale(std::int32_t recCount)
{
    PositionScale s;
    if (recCount < 0)
        recCount = 0;
    // The step grows by one at each multiple of 32765: 32764 records give step 1, while 100000
    // give 3 + 1 = 4 and a maximum of 25000.
    s.posStep = recCount / 32765 + 1;
    // Rounded up, so that the bar reaches the last record (the window stops at it).
    s.barMax = (recCount + s.posStep - 1) / s.posStep;
    return s;
}

std::optional<std::int32_t> lampColour(const QString &state)
{
    if (state == QLatin1String("Off") || state == QLatin1String("Rich"))
        return 0x00FF00;
    if (state == QLatin1String("On") || state == QLatin1String("High") || state == QLatin1String("Lean"))
        return 0x0000FF;
    if (state == QLatin1String("Low"))
        return 0x0080FF;
    return std::nullopt;
}

QString speedTip(int value) { return QString::number(value) + QStringLiteral("ms"); }

namespace {
// The frames and buttons in the last column reach 0.43 of a row below the gauges.
constexpr double kControlsShare = 0.44;
} // namespace

ReplayLayout ReplayLayout::fromOuterSize(double outerWidth, double outerHeight, double insideHeight)
{
    ReplayLayout l;
    const double w = std::nearbyint(outerWidth);
    const double h = std::nearbyint(outerHeight);
    l.c = std::int32_t(w / 4);
    const std::int64_t hh = std::int64_t(h);
    // Both divisions drop the remainder: a height of 12000 leaves 10000 for the gauges, so 3333 a
    // row.
    l.r = std::int32_t((hh - hh / 6) / 3);
    if (l.c < 0)
        l.c = 0;
    if (l.r < 0)
        l.r = 0;
    const double inside = std::nearbyint(insideHeight > 0 ? std::min(insideHeight, h) : h);
    const lampband::Band band = lampband::fit({l.r, l.r / 9, l.c / 300},
                                              std::int32_t(std::clamp(inside, 0.0, 2147483647.0)), kControlsShare);
    // The fitted height replaces the first one before any placement is computed, so frames,
    // buttons and lamps follow the rows when these shrink.
    l.r = band.rowH;
    l.lampPitch = band.pitch;
    l.lampPoints = band.points;
    return l;
}

QRectF ReplayLayout::cell(int i) const { return QRectF(double(i % 4) * c, double(i / 4) * r, c, r); }

QRectF ReplayLayout::positionFrame() const { return QRectF(3.0 * c, 2.99 * r, c - c / 40, r / 6); }

QRectF ReplayLayout::speedFrame() const { return QRectF(3.0 * c, 3.15 * r, c - c / 40, r / 6); }

QRectF ReplayLayout::barInFrame() const { return QRectF(0.03 * c, 0.06 * r, 0.92 * c, r / 15); }

QRectF ReplayLayout::button(int k) const
{
    // k must be 0 to 2, as it is not checked. Each button is a quarter cell wide, which leaves a
    // twentieth of a cell between neighbours.
    static constexpr double kLeft[] = {0.05, 0.35, 0.65};
    return QRectF(3.0 * c + kLeft[k] * c, 3.0 * r + 0.34 * r, c / 4, r / 11);
}

QPointF ReplayLayout::lampState(int i) const
{
    return QPointF(double(i / 4) * c + c / 10, 3.0 * r + double(i % 4) * lampPitch);
}

QPointF ReplayLayout::lampName(int i) const
{
    return QPointF(double(i / 4) * c + c / 5, 3.0 * r + double(i % 4) * lampPitch);
}

QRect ReplayLayout::toPixels(const QRectF &t)
{
    auto px = [](double twips) { return int(std::lround(twips / 15.0)); };
    const int x = px(t.left()), y = px(t.top());
    // With cells 1000 twips wide, the second runs from pixel 67 to 133 and the third starts at
    // 133; a width rounded by itself would give 67 and overlap it.
    return QRect(x, y, px(t.left() + t.width()) - x, px(t.top() + t.height()) - y);
}

} // namespace replay
