/*
 * Draws a steering wheel out of circle and line shapes placed in twips, plus an arrowhead painted
 * on the picture itself. configure() has to come first: it measures the picture, and layoutWheel()
 * then fixes the hub centre, resets angle and direction and draws both parts. After that the two
 * setters store a value and redraw what depends on it, the angle turning the spokes and the
 * direction also moving the arrowhead. Before a complete configure() the setters only store their
 * value, which the layout then resets.
 */
#include "units/ui/SteeringWheel.h"

#include "display/GaugeColours.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"

#include <QPainter>
#include <cmath>

namespace {

// Rounded to the nearest whole number, halves to even.
int nearest(double x) { return int(std::lrint(x)); }

// Spoke angles are turned with this value of pi, so that the drawn ends match the
// wheel the displays have always shown.
constexpr double kPi = 3.14159;

} // namespace

CircleShape::CircleShape(QWidget *parent) : QWidget(parent)
{
    // Clicks pass through to the picture underneath, and without a system background that picture
    // stays visible around and inside the circle.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CircleShape::setGeometryTwips(double left, double top, double width, double height)
{
    // The unrounded twips are kept for the getters; only the widget's own rectangle is in whole
    // pixels, at least one each way.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // Edges rounded on their own, so the rim and the hub stay concentric.
    const int x1 = twips::toPixels(left);
    const int y1 = twips::toPixels(top);
    const int x2 = twips::toPixels(left + width);
    const int y2 = twips::toPixels(top + height);
    setGeometry(x1, y1, std::max(x2 - x1, 1), std::max(y2 - y1, 1));
    update();
}

void CircleShape::setBorderWidth(int pixels)
{
    // A thin border can round to nothing: for a wheel of 100 the rim asks for 0.004 * 100 = 0.4,
    // which becomes 0 and is raised to 1 here.
    borderWidth_ = std::max(pixels, 1);
    update();
}

void CircleShape::setBorderColor(std::int32_t bgr)
{
    borderColor_ = bgr;
    update();
}

void CircleShape::setFill(bool filled, std::int32_t bgr)
{
    filled_ = filled;
    fillColor_ = bgr;
    update();
}

void CircleShape::setAntialiased(bool on)
{
    antialiased_ = on;
    update();
}

void CircleShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, antialiased_);
    // A pen is centred on its path, so the ellipse moves in by half the width: with a border of 4
    // it is inset by 2 and the stroke covers pixels 0 to 4.
    const double w = borderWidth_;
    // The border lies inside the bounds, as a shape control draws it.
    const QRectF inner = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QPen pen(colourFromBgr(borderColor_, palette()));
    pen.setWidthF(w);
    p.setPen(pen);
    p.setBrush(filled_ ? QBrush(colourFromBgr(fillColor_, palette())) : Qt::NoBrush);
    p.drawEllipse(inner);
}

// Angle 0 points left and 90 points down, as y grows downwards. For size 1000, theta 0 gives
// (-340, 0), 90 gives (0, 340) and 180 gives (340, 0).
QPoint SteeringWheel::spokeOffset(double theta, int size)
{
    const double rad = theta * kPi / 180;
    return QPoint(nearest(-0.34 * size * std::cos(rad)), nearest(0.34 * size * std::sin(rad)));
}

void SteeringWheel::configure(PictureBox *picBox, LineShape *lineLeft, LineShape *lineBottom,
                              LineShape *lineRight, LineShape *lineDirection, CircleShape *hub, CircleShape *rim)
{
    picBox_ = picBox;
    lineLeft_ = lineLeft;
    lineBottom_ = lineBottom;
    lineRight_ = lineRight;
    lineDirection_ = lineDirection;
    hub_ = hub;
    rim_ = rim;
    // Cleared before the null check, so a second call with a control missing leaves ready() false
    // instead of drawing with the earlier layout.
    laidOut_ = false;
    if (!picBox || !lineLeft || !lineBottom || !lineRight || !lineDirection || !hub || !rim)
        return;
    // A damaged setting must not leave the wheel undrawn: the start-up green then.
    arrowColour = display_settings::wholeNumber(QStringLiteral("Display"), QStringLiteral("GaugeValue"),
                                                GaugeColours::kValue);
    picWidth = picBox->scaleWidth();
    picHeight = picBox->scaleHeight();
    wheelSize = picWidth < picHeight ? picWidth : picHeight;
    // A picture under 1000 twips still gets a visible arrowhead.
    arrowWidth = std::max(wheelSize / 1000, 1);
    layoutWheel();
}

void SteeringWheel::layoutWheel()
{
    const int s = wheelSize;
    const int W = picWidth;
    const int H = picHeight;
    const double cx = W / 2;
    // The centre sits below the middle to leave room for the direction line. In a square picture
    // the rim, with radius 0.35 * s, reaches from 0.25 to 0.95 of the height, clear of the line at
    // 0.15.
    const double cy = 0.6 * H;

    picBox_->setAutoRedraw(true);
    picBox_->cls();

    rim_->setBorderWidth(nearest(0.004 * s));
    rim_->setGeometryTwips(cx - 0.35 * s, cy - 0.35 * s, 0.7 * s, 0.7 * s);
    hub_->setBorderWidth(nearest(0.004 * s));
    hub_->setGeometryTwips(cx - 0.08 * s, cy - 0.08 * s, 0.16 * s, 0.16 * s);
    for (LineShape *spoke : {lineBottom_, lineLeft_, lineRight_})
        spoke->setBorderWidth(nearest(0.004 * s));
    // Only the hub end is set here. rotateSpokes() reads it back as the pivot and replaces the
    // outer end.
    for (LineShape *spoke : {lineBottom_, lineLeft_, lineRight_})
        spoke->setEnds(cx, cy, spoke->x2(), spoke->y2());
    lineDirection_->setBorderWidth(nearest(0.002 * s));
    const double y = 0.15 * H;
    lineDirection_->setEnds(W / 3, y, (W / 3) * 2, y);

    curAngle = 0;
    curDirection = false;
    // Must be set before the two calls below, which do nothing while ready() is false.
    laidOut_ = true;
    rotateSpokes();
    drawDirection();
}

void SteeringWheel::rotateSpokes()
{
    // ready() also turns false when the picture is destroyed; the line shapes go with it, so their
    // plain pointers must not be used then.
    if (!ready())
        return;
    const double A = curAngle;
    // Turned left by 30, the bottom spoke is at 120 and the left one at 30, so the left end sinks;
    // turned right they are at 60 and -30. The ends are computed afresh from the pivot, so
    // rounding does not add up over many turns.
    const double bottom = curDirection ? A + 90 : 90 - A;
    const double left = curDirection ? A : -A;
    const double right = curDirection ? A - 180 : -A - 180;
    const std::pair<LineShape *, double> spokes[] = {{lineBottom_, bottom}, {lineLeft_, left}, {lineRight_, right}};
    for (const auto &[spoke, theta] : spokes) {
        const QPoint end = spokeOffset(theta, wheelSize);
        spoke->setEnds(spoke->x1(), spoke->y1(), spoke->x1() + end.x(), spoke->y1() + end.y());
    }
}

void SteeringWheel::drawDirection()
{
    if (!ready())
        return;
    // The old arrowhead may be at the other end of the line, so the picture is wiped first.
    picBox_->cls();
    picBox_->setDrawWidth(arrowWidth);
    const int B = lineDirection_->borderWidth();
    // Nested triangle outlines fill the arrowhead; the last one is a single point.
    const bool left = curDirection;
    const double X = left ? lineDirection_->x1() : lineDirection_->x2();
    const double Y = left ? lineDirection_->y1() : lineDirection_->y2();
    const int side = left ? -1 : 1;
    // The size follows the direction line's border: with B = 2 the outer triangle reaches 42 from
    // the line's end and each next one is 6 smaller.
    for (int k = 21; k >= 0; k -= 3) {
        const int d = k * B;
        picBox_->line(X, Y, X, Y - d, arrowColour);
        picBox_->line(X, Y - d, X + side * d, Y, arrowColour);
        picBox_->line(X + side * d, Y, X, Y + d, arrowColour);
        picBox_->line(X, Y + d, X, Y, arrowColour);
    }
}

void SteeringWheel::setValueDirection(bool newDirection)
{
    if (newDirection == curDirection)
        return;
    // The spokes turn too, because the direction supplies the sign of the angle; at angle 0 only
    // the arrowhead changes.
    curDirection = newDirection;
    drawDirection();
    rotateSpokes();
}

void SteeringWheel::setValueAngle(float newAngle)
{
    if (newAngle == curAngle)
        return;
    curAngle = newAngle;
    rotateSpokes();
}
