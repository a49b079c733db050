#pragma once
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>

// What the replay windows compute without widgets: how a log maps onto the position bar,
// the lamp colours and the placement of every control from the window's outer size.
namespace replay {

// Records per unit of the position bar and the bar's maximum: the bar spans at most 32765 units.
struct PositionScale {
    std::int32_t posStep = 1;
    std::int32_t barMax = 0;
};
PositionScale positionScale(std::int32_t recCount);

// Lamp background (0xBBGGRR) for a state text, exact case; nullopt keeps the colour shown.
std::optional<std::int32_t> lampColour(const QString &state);

// The speed bar's tooltip: "63ms".
QString speedTip(int value);

// Geometry in twips from the outer size (title bar and borders included): four columns of
// W/4, three gauge rows of (H - H/6)/3 and the band below for lamps, bars and buttons (less
// row height where the window's inside is short).
// Sums are not limited to 16 bits, so a tall window lays out like a small one.
struct ReplayLayout {
    std::int32_t c = 0; // cell width
    std::int32_t r = 0; // cell height
    std::int32_t lampPitch = 0;  // from one lamp line to the next
    std::int32_t lampPoints = 0; // of the lamps' names

    // `insideHeight` is the window's inner height (0: as the outer one): the lamp lines and the
    // controls under the gauges stay inside it, the lamps readable and apart, the gauge rows
    // giving up room where they must.
    static ReplayLayout fromOuterSize(double outerWidth, double outerHeight, double insideHeight = 0);

    QRectF cell(int i) const;        // column i mod 4, row i div 4
    QRectF positionFrame() const;
    QRectF speedFrame() const;
    QRectF barInFrame() const;       // in the frame's own coordinates
    QRectF button(int k) const;      // 0 Play, 1 Stop, 2 Open
    QPointF lampState(int i) const;  // column i div 4, row i mod 4
    QPointF lampName(int i) const;
    int frameFontPoints(bool modern) const { return modern ? c / 450 : c / 500; }
    int buttonFontPoints() const { return c / 350; }
    int lampNameFontPoints() const { return lampPoints; }
    int lampStateFontPoints() const { return std::min(c / 350, lampPoints); }

    // A part whose sizes or fonts come out as 0 is not placed (nor anything after it).
    bool cellsFit() const { return c > 0 && r > 0; }
    bool barsFit() const { return r / 15 > 0 && frameFontPoints(false) > 0; }
    bool buttonsFit() const { return r / 11 > 0 && c / 4 > 0 && buttonFontPoints() > 0; }
    bool lampsFit() const { return lampNameFontPoints() > 0 && lampStateFontPoints() > 0; }

    // Twips to pixels by rounding the edges, so neighbouring cells meet without a seam.
    static QRect toPixels(const QRectF &twipsRect);
};

} // namespace replay
