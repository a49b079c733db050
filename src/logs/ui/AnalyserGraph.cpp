/*
 * Draws log columns as curves over a shared width and height held in twips, and reports the mouse
 * in the same unit. The setters store a length, resize or move the widget in pixels and ask for a
 * repaint where the picture changes. paintEvent then fills the exposed area and draws grid, traces
 * and cursor in that order. paintTrace picks one of two methods by record density: single segments
 * when records lie far apart, one vertical line a pixel column when they crowd.
 */
#include "logs/ui/AnalyserGraph.h"

#include "common/ui/Twips.h"
#include "logs/LogAnalysis.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kTwipsPerPixel = 15;
using twips::px;
} // namespace

AnalyserGraph::AnalyserGraph(QWidget *parent) : QWidget(parent)
{
    // Qt does not clear the background under this attribute, so paintEvent must fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
}

void AnalyserGraph::setWidthTwips(double width)
{
    width_ = std::clamp(width, 0.0, kMaxWidthTwips);
    // Rounded up, so the last part of a pixel still has room, and at least 1, so a width of zero
    // keeps a real widget.
    resize(std::max(1, int(std::ceil(width_ / kTwipsPerPixel))), height());
    update();
}

void AnalyserGraph::setHeightTwips(double height)
{
    height_ = std::max(0.0, height);
    resize(width(), std::max(1, px(height_)));
    update();
}

void AnalyserGraph::setLeftTwips(double left)
{
    left_ = left;
    move(px(left), y());
}

void AnalyserGraph::clearTraces()
{
    traces_.clear();
    update();
}

void AnalyserGraph::addTrace(Trace trace)
{
    traces_.push_back(std::move(trace));
    update();
}

double AnalyserGraph::traceX(const Trace &trace, std::size_t index) const
{
    const std::size_t n = trace.values ? trace.values->size() : 0;
    // The first record lies at 0 and the last exactly at the full width: of 101 records over 15000
    // twips, index 50 is at 7500. One record alone stays at 0, which also avoids dividing by zero.
    return n > 1 ? double(index) * width_ / double(n - 1) : 0.0;
}

double AnalyserGraph::traceY(const Trace &trace, std::size_t index) const
{
    LogData range;
    range.setMin(trace.min);
    range.setMax(trace.max);
    // The caller must pass a trace with values and an index inside them; neither is checked here,
    // unlike in traceX.
    const float v = (*trace.values)[index];
    if (std::isnan(v))
        return v;
    return double(analyser::traceY(height_, range, analyser::yScaleFor(height_, range), double(v)));
}

void AnalyserGraph::setCursorX(double x)
{
    // The old pixel is taken before the position changes, because both strips need repainting: one
    // to erase the line, one to draw it. Each is a pixel wider on either side.
    const int old = px(cursorX_);
    cursorX_ = x;
    update(QRect(old - 1, 0, 3, height()));
    update(QRect(px(x) - 1, 0, 3, height()));
}

void AnalyserGraph::paintTrace(QPainter &p, const Trace &t, int firstPixel, int lastPixel) const
{
    const std::vector<float> &v = *t.values;
    const std::size_t n = v.size();
    if (n == 0)
        return;
    LogData range;
    range.setMin(t.min);
    range.setMax(t.max);
    const double yScale = analyser::yScaleFor(height_, range);
    // The trace's least value sits 3 percent above the bottom edge: at a height of 3000 twips the
    // base is 2910, which is pixel 194.
    const double base = height_ * 0.97;
    auto yPixel = [&](float value) { return (base - (double(value) - t.min) * yScale) / kTwipsPerPixel; };
    // Width 0 is Qt's cosmetic pen, one pixel wide whatever the scale.
    p.setPen(QPen(t.colour, 0));

    // A single record: a flat line across the whole width.
    if (n == 1) {
        if (!std::isnan(v[0]))
            p.drawLine(QPointF(0, yPixel(v[0])), QPointF(width_ / kTwipsPerPixel, yPixel(v[0])));
        return;
    }
    // n is at least 2 from here on, so the division is defined.
    const double pixelsPerRecord = width_ / kTwipsPerPixel / double(n - 1);
    std::vector<QLineF> lines;
    std::vector<QPointF> points;
    if (pixelsPerRecord >= 0.5) {
        // Few records a pixel: a segment from each record to the next, where both are numbers.
        const long long first = std::clamp((long long)std::floor(firstPixel / pixelsPerRecord) - 1, 0LL, (long long)n - 1);
        // One record more on each side keeps the segments that cross the edge of the exposed area;
        // without them a partial repaint would leave breaks in the curve.
        const long long last = std::clamp((long long)std::ceil(lastPixel / pixelsPerRecord) + 1, 0LL, (long long)n - 1);
        lines.reserve(std::size_t(last - first + 1));
        for (long long i = first; i < last; ++i) {
            const float a = v[std::size_t(i)];
            const float b = v[std::size_t(i + 1)];
            if (std::isnan(a) || std::isnan(b))
                continue;
            lines.emplace_back(double(i) * pixelsPerRecord, yPixel(a), double(i + 1) * pixelsPerRecord, yPixel(b));
        }
        if (first == last && !std::isnan(v[std::size_t(first)]))
            p.drawPoint(QPointF(double(first) * pixelsPerRecord, yPixel(v[std::size_t(first)])));
        // A reading with a gap (or the log's end) on both sides joins nothing: a point.
        for (long long i = first; i <= last; ++i) {
            const float value = v[std::size_t(i)];
            if (std::isnan(value))
                continue;
            // The neighbours are looked up in the whole column, not just in first to last, so a
            // record at the edge of the exposed area is not mistaken for a lone one.
            const bool gapBefore = i == 0 || std::isnan(v[std::size_t(i - 1)]);
            const bool gapAfter = i + 1 >= (long long)n || std::isnan(v[std::size_t(i + 1)]);
            if (gapBefore && gapAfter)
                points.emplace_back(double(i) * pixelsPerRecord, yPixel(value));
        }
    } else {
        // Many records a pixel: each pixel column from its least to its greatest value, joined
        // to the last value of the column before.
        const double recordsPerPixel = 1.0 / pixelsPerRecord;
        // The first record whose nearest pixel is x or later. At 4 records a pixel, column 10
        // starts at record 38 and column 11 at 42, so column 10 covers 38 to 41. Each column ends
        // where the next begins, so no record is skipped or counted twice.
        auto firstRecordOf = [&](long long x) {
            return std::clamp((long long)std::ceil((double(x) - 0.5) * recordsPerPixel), 0LL, (long long)n);
        };
        float previous = std::numeric_limits<float>::quiet_NaN();
        const long long from = std::max(0, firstPixel - 1);
        const long long to = lastPixel + 1;
        // A repaint starting midway takes the record just before its first column, so it joins up
        // as a full repaint would.
        if (from > 0) {
            const long long r = firstRecordOf(from) - 1;
            if (r >= 0)
                previous = v[std::size_t(r)];
        }
        // A column adds at most two lines: the join and its own span.
        lines.reserve(std::size_t(2 * (to - from + 1)));
        for (long long x = from; x <= to; ++x) {
            const long long r0 = firstRecordOf(x);
            const long long r1 = firstRecordOf(x + 1);
            // Columns beyond the last record are empty.
            if (r0 >= r1)
                continue;
            float lo = std::numeric_limits<float>::infinity();
            float hi = -lo;
            float firstValue = std::numeric_limits<float>::quiet_NaN();
            for (long long r = r0; r < r1; ++r) {
                const float value = v[std::size_t(r)];
                if (std::isnan(value))
                    continue;
                if (std::isnan(firstValue))
                    firstValue = value;
                lo = std::min(lo, value);
                hi = std::max(hi, value);
            }
            const float lastValue = v[std::size_t(r1 - 1)];
            if (!std::isnan(firstValue)) {
                // The join needs numbers in both adjoining records. If the column opens with a
                // gap, firstValue comes from later on, and joining to it would bridge the gap.
                if (!std::isnan(previous) && !std::isnan(v[std::size_t(r0)]))
                    lines.emplace_back(double(x - 1), yPixel(previous), double(x), yPixel(firstValue));
                if (lo == hi)
                    points.emplace_back(double(x), yPixel(lo)); // a line of no length may draw nothing
                else
                    lines.emplace_back(double(x), yPixel(lo), double(x), yPixel(hi));
            }
            // Stored even when it is NaN, so a gap at the end of this column stops the next one
            // from joining.
            previous = lastValue;
        }
    }
    if (!lines.empty())
        p.drawLines(lines.data(), int(lines.size()));
    if (!points.empty())
        p.drawPoints(points.data(), int(points.size()));
}

void AnalyserGraph::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect area = event->rect();
    p.fillRect(area, palette().color(QPalette::Base));

    // Four dotted grid lines at the fifths of the height.
    QPen grid(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DotLine);
    p.setPen(grid);
    const float fifth = float(height_ / 5);
    for (int j = 1; j <= 4; ++j) {
        const int y = px(fifth * j);
        p.drawLine(area.left(), y, std::min(area.right(), px(width_)), y);
    }

    // paintTrace reads the values without checking the pointer, so a trace that has none is left
    // out here.
    for (const Trace &t : traces_)
        if (t.values)
            paintTrace(p, t, area.left(), area.right());

    // The cursor: a line object above the image.
    p.setPen(QPen(palette().color(QPalette::WindowText), 0));
    const int cx = px(cursorX_);
    p.drawLine(cx, 0, cx, px(height_));
}

void AnalyserGraph::mousePressEvent(QMouseEvent *event)
{
    emit mouse(event->buttons(), event->button(), event->position().x() * kTwipsPerPixel);
}

void AnalyserGraph::mouseMoveEvent(QMouseEvent *event)
{
    // NoButton lets the receiver tell a drag from a press.
    emit mouse(event->buttons(), Qt::NoButton, event->position().x() * kTwipsPerPixel);
}
