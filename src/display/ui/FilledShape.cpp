/*
 * Draws a bordered rectangle as two nested fills, repainting when a stored colour value changes.
 */
#include "display/ui/FilledShape.h"

#include "display/ui/PictureBox.h"

#include <QPainter>

FilledShape::FilledShape(QWidget *parent) : QWidget(parent)
{
    // Promises Qt that paintEvent covers every pixel, which the border fill over the whole rect
    // does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FilledShape::setGeometryTwips(double left, double top, double width, double height)
{
    setGeometry(twips::toPixels(left), twips::toPixels(top), twips::toPixels(width), twips::toPixels(height));
}

void FilledShape::setFillColor(std::int32_t bgr)
{
    if (bgr == fill_)
        return;
    fill_ = bgr;
    update();
}

void FilledShape::setBorderColor(std::int32_t bgr)
{
    if (bgr == border_)
        return;
    border_ = bgr;
    update();
}

void FilledShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colourFromBgr(border_, palette()));
    // Inset by one pixel a side, so a shape two pixels wide or high shows border only.
    p.fillRect(rect().adjusted(1, 1, -1, -1), colourFromBgr(fill_, palette()));
}
