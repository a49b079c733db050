#pragma once
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdint>

// The geometry both data display windows share, in twips, from the window's outer size:
// four columns of W/4, three gauge rows of (H - H/6)/3, the two buttons and the twelve lamp
// rows in what the rows leave below (less row height where the window's inside is short). Whole-number divisions throughout; every sum and
// product is 32-bit, so tall windows on large screens lay out like small ones.
struct DisplayLayout {
    std::int32_t colW = 0;
    std::int32_t rowH = 0;
    std::int32_t lampPitch = 0;  // from one lamp line to the next
    std::int32_t lampPoints = 0; // of the lamps' names

    // `insideHeight` is the window's inner height (0: as the outer one): the lamp lines and the
    // buttons stay inside it, readable and apart, the gauge rows giving up room where they must.
    static DisplayLayout fromOuterSize(std::int32_t outerWidth, std::int32_t outerHeight,
                                       std::int32_t insideHeight = 0);

    // Cell i (0 to 11): column i mod 4, row i div 4.
    QRect cell(int i) const;
    QRect dataLogButton() const;
    QRect activeTestButton() const;
    // As designed, but never taller than the button holds.
    std::int32_t buttonFontPoints() const { return std::min(colW / 350, rowH / 5 / 30); }
    // Lamp k (0 to 11): lamp column k div 4, line k mod 4.
    QPoint registerLabel(int k) const;
    QPoint stateLabel(int k) const;
    std::int32_t registerFontPoints() const { return lampPoints; }
    std::int32_t stateFontPoints() const { return std::min(colW / 350, lampPoints); }

    // A twips rectangle in pixels, by rounding its edges: neighbouring cells then meet
    // without a one-pixel seam of the window showing between them.
    static QRect toPixels(const QRect &twipsRect);

    // A window too small for a part of the layout stops before that part (the platform
    // rejects empty controls and fonts); what was placed before stays.
    bool cellsFit() const { return colW > 0 && rowH > 0; }
    bool buttonsFit() const;
    bool lampsFit() const { return registerFontPoints() > 0 && stateFontPoints() > 0; }
};
