/*
 * Works out which pixels a line given in twips may touch and asks the owning picture box to
 * repaint just those. A setter ignores a value that changes nothing, else stores it and calls
 * changed(), which repaints the region kept from last time and the one for the new state. Fields
 * must be stored before that call, as the new region is computed from them.
 */
#include "display/ui/LineShape.h"

#include "display/ui/PictureBox.h"

#include <algorithm>
#include <cmath>

QRect LineShape::pixelBounds() const
{
    const double margin = width_ / 2.0 + 2;
    const double left = std::min(x1_, x2_) / twips::kPerPixel - margin;
    const double top = std::min(y1_, y2_) / twips::kPerPixel - margin;
    const double right = std::max(x1_, x2_) / twips::kPerPixel + margin;
    const double bottom = std::max(y1_, y2_) / twips::kPerPixel + margin;
    return QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect();
}

QRegion LineShape::pixelRegion() const
{
    const QPointF from(x1_ / twips::kPerPixel, y1_ / twips::kPerPixel);
    const QPointF to(x2_ / twips::kPerPixel, y2_ / twips::kPerPixel);
    const QPointF step = to - from;
    // The longer axis sets the count: a step of 300 by 100 pixels gives 300 / 32 = 9 pieces. A
    // line of no length still gets one.
    const double length = std::max(std::abs(step.x()), std::abs(step.y()));
    // Pieces about 32 pixels long, each box reaching as far round its piece as the bounds do.
    // Shorter pieces spare a few pixels but every box costs its own work in each paint.
    const int pieces = std::clamp(int(length / 32), 1, 32);
    const double margin = width_ / 2.0 + 2;
    QRegion region;
    for (int i = 0; i < pieces; ++i) {
        const QPointF a = from + step * (double(i) / pieces);
        const QPointF b = from + step * (double(i + 1) / pieces);
        region += QRectF(QPointF(std::min(a.x(), b.x()) - margin, std::min(a.y(), b.y()) - margin),
                         QPointF(std::max(a.x(), b.x()) + margin, std::max(a.y(), b.y()) + margin))
                      .toAlignedRect();
    }
    return region;
}

void LineShape::changed(bool wasVisible)
{
    // The new region is stored even while the line is hidden, so a later show repaints the right
    // place.
    const QRegion before = covered_;
    covered_ = pixelRegion();
    if (!owner_)
        return;
    if (wasVisible)
        owner_->update(before);
    if (visible_)
        owner_->update(covered_);
}

void LineShape::setEnds(double x1, double y1, double x2, double y2)
{
    if (x1 == x1_ && y1 == y1_ && x2 == x2_ && y2 == y2_)
        return;
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    changed(visible_);
}

void LineShape::setBorderWidth(int pixels)
{
    pixels = std::max(pixels, 1);
    if (pixels == width_)
        return;
    width_ = pixels;
    changed(visible_);
}

void LineShape::setBorderColor(std::int32_t bgr)
{
    if (bgr == colour_)
        return;
    colour_ = bgr;
    changed(visible_);
}

void LineShape::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    // Hiding needs the old state: without it the line's pixels would not be repainted.
    const bool wasVisible = visible_;
    visible_ = visible;
    changed(wasVisible);
}
