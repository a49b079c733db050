/*
 * Lays out and moves a vertical bar gauge built from widgets its owner supplies. configure() must
 * come first: it keeps pointers to the widgets, works out the twips per unit and places lines and
 * labels. setValue() then clamps a value to the scale, and refresh() shifts the bar, which is as
 * tall as its container. Positions are kept in twips and become pixels only for geometry and
 * painting.
 */
#include "driving/ui/EconBar.h"

#include "platform/Convert.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/PictureBox.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Whole-number division after rounding the dividend, the remainder dropped.
int wholeDiv(double value, int divisor)
{
    // A value for which roundToInt32() has no result counts as 0.
    return convert::roundToInt32(value).value_or(0) / divisor;
}

} // namespace

BarBox::BarBox(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void BarBox::setRectTwips(double left, double top, double width, double height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // Only the pixel sizes are held at 0 or more; the stored twips stay exact, so later layout
    // does not build on rounded pixels.
    setGeometry(twips::toPixels(left), twips::toPixels(top), std::max(0, twips::toPixels(width)),
                std::max(0, twips::toPixels(height)));
}

void BarBox::setBackColor(std::int32_t bgr)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colourFromBgr(bgr));
    setPalette(p);
}

BarLine::BarLine(QWidget *parent) : QWidget(parent)
{
    // A line takes no clicks: they belong to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarLine::setEnds(double x1, double y1, double x2, double y2)
{
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    place();
}

void BarLine::setBorderWidth(int pixels)
{
    width_ = std::max(1, pixels);
    place();
}

void BarLine::setBorderColor(std::int32_t bgr)
{
    colour_ = bgr;
    update();
}

void BarLine::place()
{
    const int half = (width_ + 1) / 2;
    const int left = std::min(twips::toPixels(x1_), twips::toPixels(x2_)) - half;
    const int top = std::min(twips::toPixels(y1_), twips::toPixels(y2_)) - half;
    const int right = std::max(twips::toPixels(x1_), twips::toPixels(x2_)) + half;
    const int bottom = std::max(twips::toPixels(y1_), twips::toPixels(y2_)) + half;
    setGeometry(left, top, right - left + 1, bottom - top + 1);
    update();
}

void BarLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(colourFromBgr(colour_, palette()));
    pen.setWidth(width_);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // The ends are in the parent's coordinates, the painter works in the widget's own.
    const QPointF origin = geometry().topLeft();
    painter.drawLine(QPointF(twips::toPixelsF(x1_), twips::toPixelsF(y1_)) - origin,
                     QPointF(twips::toPixelsF(x2_), twips::toPixelsF(y2_)) - origin);
}

void EconBar::configure(BarBox &container, BarBox &bar, BarLine &minLine, BarLine &thirdLine,
                        BarLine &twoThirdsLine, BarLine &maxLine, AutoSizeLabel &minLabel,
                        AutoSizeLabel &thirdLabel, AutoSizeLabel &twoThirdsLabel, AutoSizeLabel &maxLabel,
                        BarLine &barEdge, std::int32_t min, std::int32_t max)
{
    container_ = &container;
    bar_ = &bar;
    lines_[0] = &minLine;
    lines_[1] = &thirdLine;
    lines_[2] = &twoThirdsLine;
    lines_[3] = &maxLine;
    labels_[0] = &minLabel;
    labels_[1] = &thirdLabel;
    labels_[2] = &twoThirdsLabel;
    labels_[3] = &maxLabel;
    edge_ = &barEdge;
    min_ = min;
    max_ = max;
    // An empty scale has no height per unit, and one that runs backwards would draw the bar
    // upside down: neither is laid out.
    if (std::int64_t(max) - min <= 0) {
        laidOut_ = false;
        return;
    }
    laidOut_ = true;
    const double left = container.leftTwips(), top = container.topTwips();
    const double width = container.widthTwips(), height = container.heightTwips();
    // Twips per unit: a height of 3000 on a scale of 0 to 100 gives 30. The 64-bit difference
    // cannot overflow.
    scaleFactor_ = float(height / double(std::int64_t(max) - min));
    // Whole units only: 0 to 100 gives 33, so the middle labels read 33 and 66.
    const std::int64_t step = (std::int64_t(max) - min) / 3;

    bar.setRectTwips(0, bar.topTwips(), width, height);
    barEdge.setX2(bar.widthTwips());

    maxLine.setY(top);
    minLine.setY(top + height);
    twoThirdsLine.setY(top + height - double(scaleFactor_) * double(2 * step) + 12 * twoThirdsLine.borderWidth());
    thirdLine.setY(top + height - double(scaleFactor_) * double(step) + 12 * thirdLine.borderWidth());
    // The lines reach a quarter of the width past each side: a width of 400 runs from left - 100
    // to left + 500.
    const double x1 = left - wholeDiv(width, 4);
    const double x2 = x1 + width + wholeDiv(width, 2);
    for (BarLine *line : lines_)
        line->setEnds(x1, line->y1(), x2, line->y2());

    // Takes the smaller of height / 200 and width / 100.
    const int points = 2 * width > height ? wholeDiv(height, 200) : wholeDiv(width, 100);
    for (AutoSizeLabel *label : labels_)
        label->setFontSize(points);
    minLabel.setText(QString::number(min));
    // The middle lines stand a third and two thirds up from the minimum, and so do their labels.
    thirdLabel.setText(QString::number(min + step));
    twoThirdsLabel.setText(QString::number(min + 2 * step));
    maxLabel.setText(QString::number(max));

    const double labelLeft = left + width + 2;
    for (int k = 0; k < 3; ++k) {
        labels_[k]->setLeft(labelLeft);
        // These three labels stand above their lines, while the maximum's hangs below its own. The
        // height is read only after font and text are set.
        labels_[k]->setTop(lines_[k]->y2() - labels_[k]->heightTwips() - 12 * lines_[k]->borderWidth());
    }
    maxLabel.setLeft(labelLeft);
    maxLabel.setTop(maxLine.y2() + 12 * maxLine.borderWidth());
}

void EconBar::refresh()
{
    if (!laidOut_)
        return;
    // With a height of 3000 and 30 twips per unit, 75 on a scale of 0 to 100 puts the top at 750;
    // the maximum gives 0, the minimum 3000.
    bar_->setTopTwips(bar_->heightTwips() - double(barValue_ - float(min_)) * double(scaleFactor_));
}

void EconBar::setValue(float value)
{
    if (value > float(max_))
        barValue_ = float(max_);
    else if (value < float(min_))
        barValue_ = float(min_);
    else
        barValue_ = value;
    refresh();
}
