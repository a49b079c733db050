#pragma once
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QWidget>

// The small drawing layer of the arc gauges. It keeps the GDI+ conventions the gauges were
// laid out in: colours 0xAARRGGBB, pens centred on the line with flat ends, arcs in clockwise
// degrees (0 = 3 o'clock) whose angles are true angles on the ellipse, vertical gradients that
// repeat beyond the rectangle they are made over, bold fonts sized in pixels.
namespace aa {

using Argb = quint32;

// Shows a kept image, so that uncovering or repainting never needs a redraw.
class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(QWidget *parent);
    QImage &image() { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

// An opaque image of `size` logical pixels at `ratio` device pixels each. Its 72 dots per
// inch make a font's point size equal its pixel size.
QImage makeImage(QSize size, qreal ratio);
// Copies `area` (logical pixels) from `from` to `to`; both made by makeImage with one size.
void copyArea(QImage &to, const QImage &from, const QRectF &area);
// `area` grown to whole device pixels of `image`, in logical pixels again.
QRectF devicePixelsAround(const QImage &image, const QRectF &area);

// Where a stroke of `penWidth` along Canvas::drawSteadyArc's arc from `startDeg` looks
// different with a sweep of `sweepA` than with one of `sweepB` (smoothing included).
QRectF steadyArcChange(const QRectF &box, qreal startDeg, qreal sweepA, qreal sweepB, qreal penWidth);

// Vertical gradient made over `rect`: `top` on its top edge, `bottom` on its bottom edge,
// repeated above and below it.
QBrush verticalGradient(const QRectF &rect, Argb top, Argb bottom);
QPen pen(const QBrush &brush, qreal width);
QPen pen(Argb colour, qreal width);
// Bold font of `pixels` em size on makeImage images; families are tried in order.
QFont boldFont(const QStringList &families, qreal pixels);

// A drawing pass on an image (like a GDI+ graphics object): anti-aliased, high quality.
class Canvas {
public:
    explicit Canvas(QImage &image);
    bool isActive() const { return painter_.isActive(); }

    // Later drawing changes only the pixels inside `area`.
    void clipTo(const QRectF &area);
    void clear(Argb colour);
    void fillRect(const QBrush &brush, qreal x, qreal y, qreal width, qreal height);
    void drawLine(const QPen &pen, qreal x1, qreal y1, qreal x2, qreal y2);
    // The arc of the ellipse inscribed in the box, from `startDeg` over `sweepDeg` (clockwise
    // positive); a sweep of 360 or more is the whole ellipse.
    void drawArc(const QPen &pen, const QRectF &box, qreal startDeg, qreal sweepDeg);
    // The same arc as drawArc, as a line through points at fixed steps from its start: arcs
    // of one start and different sweeps are the same stroke up to shortly before the shorter
    // one ends, so a change of sweep can be redrawn where it changes alone.
    void drawSteadyArc(const QPen &pen, const QRectF &box, qreal startDeg, qreal sweepDeg);
    QSizeF measureText(const QFont &font, const QString &text) const;
    // Text with its bounding box's top-left corner at (x, y).
    void drawText(const QFont &font, const QBrush &brush, qreal x, qreal y, const QString &text);

private:
    QImage &image_;
    QPainter painter_;
};

} // namespace aa
