#include "logs/ui/ReadOutLabel.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The width the text takes in a font, slant included.
double textWidth(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
}

} // namespace

QFont ReadOutLabel::shownFont() const
{
    QFont shown = font();
    const QString shownText = text();
    // A pixel or two clear at each side, so that the last digit is not lost in the edge.
    const double room = contentsRect().width() - 4;
    if (shownText.isEmpty() || room <= 0)
        return shown;
    const double wide = textWidth(shown, shownText);
    if (wide <= room)
        return shown;
    // Nearly in proportion, then down a pixel at a time where the metrics are not.
    const int pixels = shown.pixelSize() > 0 ? shown.pixelSize() : QFontInfo(shown).pixelSize();
    for (int size = std::max(1, int(std::floor(pixels * room / wide))); size > 1; --size) {
        shown.setPixelSize(size);
        if (textWidth(shown, shownText) <= room)
            return shown;
    }
    shown.setPixelSize(1);
    return shown;
}

void ReadOutLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(shownFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), text());
}
