#pragma once
#include <QPoint>
#include <QRect>
#include <cstdint>

// The geometry both data display windows share, in twips, from the window's outer size:
// four columns of W/4, three gauge rows of (H - H/6)/3, the two buttons and the twelve lamp
// rows in what the rows leave below. Whole-number divisions throughout; every sum and
// product is 32-bit, so tall windows on large screens lay out like small ones.
struct DisplayLayout {
    std::int32_t colW = 0;
    std::int32_t rowH = 0;

    static DisplayLayout fromOuterSize(std::int32_t outerWidth, std::int32_t outerHeight);

    // Cell i (0 to 11): column i mod 4, row i div 4.
    QRect cell(int i) const;
    QRect dataLogButton() const;
    QRect activeTestButton() const;
    std::int32_t buttonFontPoints() const { return colW / 350; }
    // Lamp k (0 to 11): lamp column k div 4, line k mod 4.
    QPoint registerLabel(int k) const;
    QPoint stateLabel(int k) const;
    std::int32_t registerFontPoints() const { return colW / 300; }
    std::int32_t stateFontPoints() const { return colW / 350; }

    // A twips rectangle in pixels, by rounding its edges: neighbouring cells then meet
    // without a one-pixel seam of the window showing between them.
    static QRect toPixels(const QRect &twipsRect);

    // A window too small for a part of the layout stops before that part (the platform
    // rejects empty controls and fonts); what was placed before stays.
    bool cellsFit() const { return colW > 0 && rowH > 0; }
    bool buttonsFit() const;
    bool lampsFit() const { return registerFontPoints() > 0 && stateFontPoints() > 0; }
};
