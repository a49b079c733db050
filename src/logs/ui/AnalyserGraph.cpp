#include "logs/ui/AnalyserGraph.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwips = 15;
int px(double twips) { return int(std::lround(twips / kTwips)); }
} // namespace

AnalyserGraph::AnalyserGraph(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void AnalyserGraph::setWidthTwips(double width)
{
    width_ = std::clamp(width, 0.0, kMaxWidthTwips);
    resize(std::max(1, int(std::ceil(width_ / kTwips))), height());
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

void AnalyserGraph::setCursorX(double x)
{
    const int old = px(cursorX_);
    cursorX_ = x;
    update(QRect(old - 1, 0, 3, height()));
    update(QRect(px(x) - 1, 0, 3, height()));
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

    // Only the records whose segments reach into the exposed columns.
    const double x0 = area.left() * kTwips;
    const double x1 = (area.right() + 1) * kTwips;
    for (const Trace &t : traces_) {
        if (t.y.empty())
            continue;
        p.setPen(QPen(t.colour, 0));
        if (t.flat) {
            p.drawLine(0, px(t.y.front()), px(width_), px(t.y.front()));
            continue;
        }
        if (!(t.xScale > 0))
            continue;
        const long long n = (long long)t.y.size();
        const long long first = std::clamp((long long)std::floor(x0 / t.xScale) - 1, 0LL, n - 1);
        const long long last = std::clamp((long long)std::ceil(x1 / t.xScale) + 1, 0LL, n - 1);
        QPolygon line;
        line.reserve(int(last - first + 1));
        for (long long i = first; i <= last; ++i)
            line << QPoint(px(double(float(i) * t.xScale)), px(t.y[std::size_t(i)]));
        if (line.size() == 1)
            p.drawPoint(line.front());
        else
            p.drawPolyline(line);
    }

    // The cursor: a line object above the image.
    p.setPen(QPen(palette().color(QPalette::WindowText), 0));
    const int cx = px(cursorX_);
    p.drawLine(cx, 0, cx, px(height_));
}

void AnalyserGraph::mousePressEvent(QMouseEvent *event)
{
    emit mouse(event->buttons(), event->button(), event->position().x() * kTwips);
}

void AnalyserGraph::mouseMoveEvent(QMouseEvent *event)
{
    emit mouse(event->buttons(), Qt::NoButton, event->position().x() * kTwips);
}
