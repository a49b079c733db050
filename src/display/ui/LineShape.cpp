#include "display/ui/LineShape.h"

#include "display/ui/PictureBox.h"

#include <algorithm>

QRect LineShape::pixelBounds() const
{
    const double margin = width_ / 2.0 + 2;
    const double left = std::min(x1_, x2_) / twips::kPerPixel - margin;
    const double top = std::min(y1_, y2_) / twips::kPerPixel - margin;
    const double right = std::max(x1_, x2_) / twips::kPerPixel + margin;
    const double bottom = std::max(y1_, y2_) / twips::kPerPixel + margin;
    return QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect();
}

void LineShape::changed(const QRect &before)
{
    if (!owner_)
        return;
    owner_->update(before);
    if (visible_)
        owner_->update(pixelBounds());
}

void LineShape::setEnds(double x1, double y1, double x2, double y2)
{
    if (x1 == x1_ && y1 == y1_ && x2 == x2_ && y2 == y2_)
        return;
    const QRect before = visible_ ? pixelBounds() : QRect();
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    changed(before);
}

void LineShape::setBorderWidth(int pixels)
{
    pixels = std::max(pixels, 1);
    if (pixels == width_)
        return;
    const QRect before = visible_ ? pixelBounds() : QRect();
    width_ = pixels;
    changed(before);
}

void LineShape::setBorderColor(std::int32_t bgr)
{
    if (bgr == colour_)
        return;
    colour_ = bgr;
    changed(visible_ ? pixelBounds() : QRect());
}

void LineShape::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    const QRect before = visible_ ? pixelBounds() : QRect();
    visible_ = visible;
    changed(before);
}
