/*
 * Turns a window's outer size into column, row and lamp measures in twips, from which the other
 * methods derive each rectangle and point. Lamps fill the first three columns below the gauges,
 * leaving the fourth to the buttons.
 */
#include "display/ui/DisplayLayout.h"

#include "display/LampBand.h"

#include <QtMath>

namespace {
// The two buttons under the last gauge row, each a fifth of a row high.
constexpr double kButtonsShare = 2.0 / 5;
} // namespace

DisplayLayout DisplayLayout::fromOuterSize(std::int32_t outerWidth, std::int32_t outerHeight, std::int32_t insideHeight)
{
    DisplayLayout l;
    l.colW = outerWidth / 4;
    // For 14070 by 11010 twips colW is 3517 and rowH starts as (11010 - 1835) / 3 = 3058;
    // lampband::fit has the final say on rowH.
    const std::int32_t rowH = (outerHeight - outerHeight / 6) / 3;
    const lampband::Band band =
        lampband::fit({rowH, rowH / 9, l.colW / 300}, insideHeight > 0 ? insideHeight : outerHeight, kButtonsShare);
    l.rowH = band.rowH;
    l.lampPitch = band.pitch;
    l.lampPoints = band.points;
    return l;
}

QRect DisplayLayout::cell(int i) const { return QRect(colW * (i % 4), rowH * (i / 4), colW, rowH); }

QRect DisplayLayout::dataLogButton() const { return QRect(3 * colW + colW / 10, 3 * rowH, colW / 2, rowH / 5); }

QRect DisplayLayout::activeTestButton() const
{
    return QRect(3 * colW + colW / 10, 3 * rowH + rowH / 5, colW / 2, rowH / 5);
}

bool DisplayLayout::buttonsFit() const { return colW / 2 > 0 && rowH / 5 > 0 && buttonFontPoints() > 0; }

QPoint DisplayLayout::registerLabel(int k) const
{
    return QPoint(colW * (k / 4) + colW / 5, 3 * rowH + (k % 4) * lampPitch);
}

QPoint DisplayLayout::stateLabel(int k) const
{
    return QPoint(colW * (k / 4) + colW / 10, 3 * rowH + (k % 4) * lampPitch);
}

QRect DisplayLayout::toPixels(const QRect &twipsRect)
{
    // 15 twips to the pixel, as the layouts assume.
    auto px = [](qint64 twips) { return int(qRound(double(twips) / 15)); };
    // Cell 1 spans 3517 to 7034, so pixels 234 to 469, width 235; rounding the width alone would
    // give 234 and leave a gap before cell 2.
    const qint64 left = twipsRect.x(), top = twipsRect.y();
    const int x = px(left), y = px(top);
    return QRect(x, y, px(left + twipsRect.width()) - x, px(top + twipsRect.height()) - y);
}
