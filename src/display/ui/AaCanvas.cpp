#include "display/ui/AaCanvas.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace aa {

Surface::Surface(QWidget *parent) : QWidget(parent)
{
    // The image covers the whole widget: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Surface::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect imageRect(QPoint(0, 0), image_.deviceIndependentSize().toSize());
    const qreal ratio = image_.devicePixelRatio();
    // One plain copy per rectangle: an image drawn through a clip of several rectangles
    // is blended line by line, and tall areas are handed to helper threads.
    for (const QRect &area : event->region()) {
        p.setClipRect(area);
        if (!image_.isNull())
            p.drawImage(area.topLeft(), image_, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
        // Only between a resize and the redraw that follows it.
        for (const QRect &r : QRegion(area) - imageRect)
            p.fillRect(r, Qt::black);
    }
}

QImage makeImage(QSize size, qreal ratio)
{
    if (size.isEmpty())
        return {};
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    const int dotsPerMeter = qRound(72 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::black);
    return image;
}

void copyArea(QImage &to, const QImage &from, const QRectF &area)
{
    if (to.size() != from.size() || to.format() != from.format() || to.isNull())
        return;
    const qreal r = to.devicePixelRatio();
    const QRect device =
        QRectF(area.topLeft() * r, area.size() * r).toAlignedRect().intersected(to.rect());
    if (device.isEmpty())
        return;
    const int bytes = device.width() * 4;
    for (int y = device.top(); y <= device.bottom(); ++y)
        std::memcpy(to.scanLine(y) + device.left() * 4, from.constScanLine(y) + device.left() * 4, bytes);
}

QRectF devicePixelsAround(const QImage &image, const QRectF &area)
{
    const qreal r = image.devicePixelRatio();
    const QRect device = QRectF(area.topLeft() * r, area.size() * r).toAlignedRect();
    return QRectF(QPointF(device.topLeft()) / r, QSizeF(device.size()) / r);
}

QBrush verticalGradient(const QRectF &rect, Argb top, Argb bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgba(top));
    gradient.setColorAt(1, QColor::fromRgba(bottom));
    // Tiling as GDI+ does; a horizontal flip of every other tile leaves a vertical gradient as it is.
    gradient.setSpread(QGradient::RepeatSpread);
    return QBrush(gradient);
}

QPen pen(const QBrush &brush, qreal width)
{
    // Flat ends: a square cap would lengthen the one-degree ticks by the pen width.
    return QPen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

QPen pen(Argb colour, qreal width) { return pen(QBrush(QColor::fromRgba(colour)), width); }

QFont boldFont(const QStringList &families, qreal pixels)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pixels > 0 ? pixels : 1);
    font.setBold(true);
    return font;
}

Canvas::Canvas(QImage &image) : image_(image)
{
    if (image_.isNull())
        return;
    painter_.begin(&image_);
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
}

void Canvas::clipTo(const QRectF &area)
{
    if (isActive())
        painter_.setClipRect(area);
}

void Canvas::clear(Argb colour)
{
    if (!isActive())
        return;
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(QRectF(QPointF(0, 0), image_.deviceIndependentSize()), QColor::fromRgba(colour));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Canvas::fillRect(const QBrush &brush, qreal x, qreal y, qreal width, qreal height)
{
    if (isActive() && width > 0 && height > 0)
        painter_.fillRect(QRectF(x, y, width, height), brush);
}

void Canvas::drawLine(const QPen &pen, qreal x1, qreal y1, qreal x2, qreal y2)
{
    if (!isActive() || pen.widthF() <= 0)
        return;
    painter_.setPen(pen);
    painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

namespace {

// GDI+ angles are true angles: the point lies on the ray from the centre at that angle. Qt's
// arcs take the ellipse's parameter instead; on a circle the two agree.
qreal parameterOf(qreal degrees, qreal halfWidth, qreal halfHeight)
{
    const qreal rad = qDegreesToRadians(degrees);
    const qreal t = qRadiansToDegrees(std::atan2(halfWidth * std::sin(rad), halfHeight * std::cos(rad)));
    // Same quadrant as the angle: keep the turn the angle is in.
    return degrees + std::remainder(t - degrees, 360.0);
}

// The point of the ellipse inscribed in the box at the ellipse's parameter (degrees,
// clockwise, 0 = 3 o'clock).
QPointF pointAtParameter(const QRectF &box, qreal parameter)
{
    const qreal t = qDegreesToRadians(parameter);
    return box.center() + QPointF(box.width() / 2 * std::cos(t), box.height() / 2 * std::sin(t));
}

// A steady arc is made of curves this long (in the ellipse's parameter, degrees).
constexpr qreal kSteadyStep = 10;

// The cubic curve of the ellipse from parameter t1 to t2 (degrees), appended to the path.
void appendEllipseCurve(QPainterPath &path, const QRectF &box, qreal t1, qreal t2)
{
    const qreal a = box.width() / 2, b = box.height() / 2;
    const qreal r1 = qDegreesToRadians(t1), r2 = qDegreesToRadians(t2);
    const qreal k = 4.0 / 3.0 * std::tan((r2 - r1) / 4);
    const QPointF p1 = pointAtParameter(box, t1), p2 = pointAtParameter(box, t2);
    const QPointF d1(-a * std::sin(r1), b * std::cos(r1)), d2(-a * std::sin(r2), b * std::cos(r2));
    path.cubicTo(p1 + k * d1, p2 - k * d2, p2);
}

} // namespace

QRectF steadyArcChange(const QRectF &box, qreal startDeg, qreal sweepA, qreal sweepB, qreal penWidth)
{
    const qreal a = box.width() / 2, b = box.height() / 2;
    if (a <= 0 || b <= 0 || !std::isfinite(startDeg) || !std::isfinite(sweepA) || !std::isfinite(sweepB))
        return box;
    const qreal t0 = parameterOf(startDeg, a, b);
    // Both arcs run in one direction here (the gauges sweep clockwise from their start), and
    // at most once round, as drawSteadyArc draws them: a reading far beyond the scale would
    // otherwise walk millions of steps, or never end once a step no longer adds to the angle.
    const qreal tA = parameterOf(startDeg + std::clamp<qreal>(sweepA, 0, 360), a, b) - t0;
    const qreal tB = parameterOf(startDeg + std::clamp<qreal>(sweepB, 0, 360), a, b) - t0;
    // The strokes agree up to the curve before the last whole curve the shorter arc shares.
    const qreal from = std::max<qreal>(0, (std::floor(std::min(tA, tB) / kSteadyStep) - 1) * kSteadyStep);
    const qreal to = std::max(tA, tB);
    QPointF low = pointAtParameter(box, t0 + from), high = low;
    for (qreal t = from; t < to + kSteadyStep; t += kSteadyStep) {
        const QPointF p = pointAtParameter(box, t0 + std::min(t, to));
        low = QPointF(qMin(low.x(), p.x()), qMin(low.y(), p.y()));
        high = QPointF(qMax(high.x(), p.x()), qMax(high.y(), p.y()));
    }
    // The pen, the joins and the smoothing around them.
    const qreal margin = penWidth / 2 + 3;
    return QRectF(low, high).adjusted(-margin, -margin, margin, margin);
}

void Canvas::drawSteadyArc(const QPen &pen, const QRectF &box, qreal startDeg, qreal sweepDeg)
{
    if (!isActive() || pen.widthF() <= 0 || box.width() <= 0 || box.height() <= 0 || sweepDeg <= 0 ||
        !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
        return;
    const qreal a = box.width() / 2, b = box.height() / 2;
    const qreal t0 = parameterOf(startDeg, a, b);
    const qreal sweep = parameterOf(startDeg + std::min<qreal>(sweepDeg, 360), a, b) - t0;
    QPainterPath path(pointAtParameter(box, t0));
    qreal t = 0;
    for (; t + kSteadyStep < sweep; t += kSteadyStep)
        appendEllipseCurve(path, box, t0 + t, t0 + t + kSteadyStep);
    appendEllipseCurve(path, box, t0 + t, t0 + sweep);
    painter_.strokePath(path, pen);
}

void Canvas::drawArc(const QPen &pen, const QRectF &box, qreal startDeg, qreal sweepDeg)
{
    if (!isActive() || pen.widthF() <= 0 || box.width() <= 0 || box.height() <= 0 || sweepDeg == 0 ||
        !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
        return;
    QPainterPath path;
    if (std::fabs(sweepDeg) >= 360) {
        path.addEllipse(box);
    } else {
        const qreal a = box.width() / 2, b = box.height() / 2;
        const qreal from = parameterOf(startDeg, a, b);
        const qreal to = parameterOf(startDeg + sweepDeg, a, b);
        // Qt counts counter-clockwise.
        path.arcMoveTo(box, -from);
        path.arcTo(box, -from, -(to - from));
    }
    painter_.strokePath(path, pen);
}

QSizeF Canvas::measureText(const QFont &font, const QString &text) const
{
    const QFontMetricsF metrics(font, &image_);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void Canvas::drawText(const QFont &font, const QBrush &brush, qreal x, qreal y, const QString &text)
{
    if (!isActive())
        return;
    painter_.setFont(font);
    painter_.setPen(QPen(brush, 1));
    const QFontMetricsF metrics(font, &image_);
    painter_.drawText(QPointF(x, y + metrics.ascent()), text);
}

} // namespace aa
