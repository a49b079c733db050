/*
 * Keeps a picture as a bitmap: the drawing calls take twips, paint at once into an image held at
 * the screen's device resolution, request a repaint and pass the same operation on through
 * report(). Painting the widget only copies that image, so what was drawn survives until cls() or
 * a new back colour wipes it. Line shapes stay outside the image and are laid over it at each
 * paint. Font, fore colour and pen width are state read at the moment of drawing, so they must be
 * set before the call they are meant for.
 */
#include "display/ui/PictureBox.h"

#include "display/ui/LineShape.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <numbers>

namespace twips {

// A point is 1/72 inch and the screen is taken as 96 pixels per inch, so 9 points give 12 pixels.
// The floor of 1 matters because Qt refuses a pixel size of zero or less.
int fontPixelSize(double points)
{
    const int pixels = qRound(points * 96.0 / 72.0);
    return pixels < 1 ? 1 : pixels;
}

} // namespace twips

// A non-negative value holds red in its low byte, so 0x0000FF is pure red. A set top bit makes the
// value negative and its low byte a palette index: 0x8000000F selects entry 15, the button face.
QColor colourFromBgr(std::int32_t value, const QPalette &palette)
{
    if (value >= 0)
        return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    // The system colours the program's settings can name, by their index.
    switch (value & 0xFF) {
    case 0: return palette.color(QPalette::Window);           // scroll bar
    case 1: return palette.color(QPalette::Window);           // desktop
    case 2: return palette.color(QPalette::Highlight);        // active caption
    case 3: return palette.color(QPalette::Mid);              // inactive caption
    case 4: return palette.color(QPalette::Window);           // menu
    case 5: return palette.color(QPalette::Base);             // window
    case 6: return palette.color(QPalette::Shadow);           // window frame
    case 7: return palette.color(QPalette::WindowText);       // menu text
    case 8: return palette.color(QPalette::Text);             // window text
    case 9: return palette.color(QPalette::HighlightedText);  // caption text
    case 10: return palette.color(QPalette::Mid);             // active border
    case 11: return palette.color(QPalette::Mid);             // inactive border
    case 12: return palette.color(QPalette::Dark);            // application workspace
    case 13: return palette.color(QPalette::Highlight);       // highlight
    case 14: return palette.color(QPalette::HighlightedText); // highlighted text
    case 15: return palette.color(QPalette::Button);          // button face
    case 16: return palette.color(QPalette::Dark);            // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text); // grey text
    case 18: return palette.color(QPalette::ButtonText);      // button text
    case 19: return palette.color(QPalette::WindowText);      // inactive caption text
    case 20: return palette.color(QPalette::Light);           // button highlight
    case 21: return palette.color(QPalette::Shadow);          // dark 3D shadow
    case 22: return palette.color(QPalette::Midlight);        // light 3D
    case 23: return palette.color(QPalette::ToolTipText);     // info text
    case 24: return palette.color(QPalette::ToolTipBase);     // info background
    default: return palette.color(QPalette::Window);
    }
}

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    // Every pixel comes from the image: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    font_.setFamily(QStringLiteral("Arial"));
    font_.setPixelSize(twips::fontPixelSize(fontPoints_));
}

// Destroying lines_ deletes LineShape objects, which needs the complete type included here.
PictureBox::~PictureBox() = default;

void PictureBox::setGeometryTwips(double left, double top, double width, double height)
{
    setGeometry(twips::toPixels(left), twips::toPixels(top), twips::toPixels(width), twips::toPixels(height));
}

// Wipes the picture and returns the print position to the origin, so it belongs before any
// drawing.
void PictureBox::setBackColor(std::int32_t bgr)
{
    backColor_ = bgr;
    cls();
}

void PictureBox::setFontName(const QString &name)
{
    font_.setFamily(name);
}

void PictureBox::setFontSize(double points)
{
    fontPoints_ = points;
    font_.setPixelSize(twips::fontPixelSize(points));
}

void PictureBox::setFontBold(bool bold)
{
    font_.setBold(bold);
}

// Every drawing call starts here, so the image exists and matches the widget's size and pixel
// ratio. A shrinking box loses whatever lies outside the new size.
void PictureBox::ensureImage()
{
    const qreal ratio = devicePixelRatioF();
    // Device pixels: a 100 x 50 box at ratio 1.5 needs 150 x 75. An empty box still gets one
    // pixel, since a null image cannot be painted on.
    const QSize wanted = (QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1));
    if (image_.size() == wanted && image_.devicePixelRatio() == ratio)
        return;
    // A picture box that grows keeps what was drawn; the new part takes the back colour.
    QImage grown(wanted, QImage::Format_RGB32);
    // Set before painting, so that the painter below works in logical coordinates and the old
    // picture keeps its place when the ratio changes.
    grown.setDevicePixelRatio(ratio);
    grown.fill(colour(backColor_));
    if (!image_.isNull()) {
        QPainter p(&grown);
        p.drawImage(QPointF(0, 0), image_);
    }
    image_ = std::move(grown);
}

void PictureBox::cls()
{
    ensureImage();
    image_.fill(colour(backColor_));
    currentX_ = 0;
    currentY_ = 0;
    update();
    report({DrawOp::Kind::Clear, {}, {}, 0, 0, 0, backColor_, 0, {}});
}

namespace {

// The flat cap ends a stroke exactly at its end point; Qt's default would extend it by half the
// pen width. Returns the painter so the draw call can be chained.
QPainter &prepare(QPainter &p, const QColor &colour, int width)
{
    QPen pen(colour);
    pen.setWidth(width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    return p;
}

} // namespace

void PictureBox::line(double x1, double y1, double x2, double y2, std::int32_t bgr)
{
    ensureImage();
    QPainter p(&image_);
    prepare(p, colour(bgr), drawWidth_)
        .drawLine(QPointF(twips::toPixelsF(x1), twips::toPixelsF(y1)), QPointF(twips::toPixelsF(x2), twips::toPixelsF(y2)));
    update();
    report({DrawOp::Kind::Line, {x1, y1}, {x2, y2}, 0, 0, 0, bgr, drawWidth_, {}});
}

void PictureBox::box(double x1, double y1, double x2, double y2, std::int32_t bgr, bool filled)
{
    ensureImage();
    QPainter p(&image_);
    // The corners may come in any order; normalizing avoids a rectangle of negative width or
    // height.
    const QRectF r = QRectF(QPointF(twips::toPixelsF(x1), twips::toPixelsF(y1)),
                            QPointF(twips::toPixelsF(x2), twips::toPixelsF(y2)))
                         .normalized();
    if (filled)
        p.fillRect(r, colour(bgr));
    else
        prepare(p, colour(bgr), drawWidth_).drawRect(r);
    update();
    report({DrawOp::Kind::Box, {x1, y1}, {x2, y2}, 0, 0, 0, bgr, drawWidth_, {}});
}

void PictureBox::circle(double x, double y, double radius, std::int32_t bgr)
{
    // The span of a full turn reduces to 0 in arc(), which turns it back into a whole circle.
    arc(x, y, radius, bgr, 0, 2 * std::numbers::pi);
}

void PictureBox::arc(double x, double y, double radius, std::int32_t bgr, double start, double end)
{
    ensureImage();
    constexpr double twoPi = 2 * std::numbers::pi;
    // From 3π/2 to π/2 the difference is -π, which becomes π: the right half, passing through
    // angle 0. Equal angles give a full circle.
    double span = std::fmod(end - start, twoPi);
    if (span <= 0)
        span += twoPi; // counter-clockwise from start round to end
    const double r = twips::toPixelsF(radius);
    const QRectF square(twips::toPixelsF(x) - r, twips::toPixelsF(y) - r, 2 * r, 2 * r);
    // Qt measures arcs in sixteenths of a degree, so π becomes 2880.
    const auto sixteenths = [](double radians) { return qRound(radians * 180.0 / std::numbers::pi * 16.0); };
    QPainter p(&image_);
    prepare(p, colour(bgr), drawWidth_).drawArc(square, sixteenths(start), sixteenths(span));
    update();
    report({DrawOp::Kind::Arc, {x, y}, {}, radius, start, end, bgr, drawWidth_, {}});
}

void PictureBox::print(const QString &text)
{
    ensureImage();
    const QFontMetrics metrics(font_);
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(colour(foreColor_));
    // The print position is the top of the line while drawText wants the baseline, hence the added
    // ascent.
    p.drawText(QPointF(twips::toPixelsF(currentX_), twips::toPixelsF(currentY_) + metrics.ascent()), text);
    update();
    // Reported before the position moves to the start of the next line, so it carries the place
    // where the text was drawn.
    report({DrawOp::Kind::Text, {currentX_, currentY_}, {}, 0, 0, 0, foreColor_, 0, text});
    currentX_ = 0;
    currentY_ += double(metrics.height()) * twips::kPerPixel;
}

void PictureBox::printNumber(double number)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. A number
    // that is not negative gets a space in the sign's place, and so does NaN, which fails the
    // comparison.
    QString text = QString::number(number, 'g', 15);
    if (!(number < 0))
        text.prepend(QLatin1Char(' '));
    print(text);
}

double PictureBox::textWidth(const QString &text) const
{
    return double(QFontMetrics(font_).horizontalAdvance(text)) * twips::kPerPixel;
}

double PictureBox::textHeight(const QString &text) const
{
    const QFontMetrics metrics(font_);
    // Empty text counts as one line, and each line break adds another.
    const int lines = text.isEmpty() ? 1 : int(text.count(QLatin1Char('\n'))) + 1;
    return double(metrics.height() * lines) * twips::kPerPixel;
}

// The box owns the shape. Growing the vector moves only the owning pointers, so shapes handed out
// earlier stay valid.
LineShape *PictureBox::addLine()
{
    lines_.push_back(std::unique_ptr<LineShape>(new LineShape(this)));
    return lines_.back().get();
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    ensureImage();
    QPainter p(this);
    // One plain copy per rectangle: an image drawn through a clip of several rectangles
    // is blended line by line, and tall areas are handed to helper threads.
    const qreal ratio = image_.devicePixelRatio();
    for (const QRect &r : event->region()) {
        p.setClipRect(r);
        // The source rectangle is in image pixels: at ratio 2, a 30 x 40 area at (10, 20) is read
        // from (20, 40) as 60 x 80.
        p.drawImage(r.topLeft(), image_, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
    // Widens the clip from the loop's last rectangle to the whole region; otherwise lines would be
    // missing elsewhere.
    p.setClipRegion(event->region());
    for (const auto &l : lines_) {
        if (!l->visible_ || !event->region().intersects(l->pixelBounds()))
            continue;
        prepare(p, colour(l->colour_), l->width_)
            .drawLine(QPointF(twips::toPixelsF(l->x1_), twips::toPixelsF(l->y1_)),
                      QPointF(twips::toPixelsF(l->x2_), twips::toPixelsF(l->y2_)));
    }
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureImage();
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    // Fires on the press, not the release, and for the left button only.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}
