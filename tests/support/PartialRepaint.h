#pragma once
#include <QImage>
#include <QRegion>
#include <QWidget>

// How many pixels a repaint of only the areas of `region` gets wrong: inside them it must
// show what a whole repaint shows, outside them it must touch nothing.
inline int pixelsOffAfterPartialRepaint(QWidget &widget, const QRegion &region)
{
    const QImage whole = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage part(whole.size(), QImage::Format_RGB32);
    const QRgb untouched = qRgb(255, 0, 255);
    part.fill(untouched);
    // The region's corner lands on the offset given.
    widget.render(&part, region.boundingRect().topLeft(), region);
    int off = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            off += part.pixel(x, y) != (region.contains(QPoint(x, y)) ? whole.pixel(x, y) : untouched);
    return off;
}
