/*
 * Draws a chart of one or more series as grid, bars, lines, caps, axis and point markers.
 * renderGraph() paints everything into the image picDraw_, and paintEvent() only copies that
 * image, so a change of look or data shows only after a new render. Property setters, a resize and
 * the Changed signal of mobjSets_ ask for one. Layout is in twips and becomes pixels in the draw
 * helpers, which share g_painter. state() and setState() carry the properties, not the series, as
 * two fixed binary blocks.
 */
#include "driving/ui/Graph.h"

#include "display/ui/PictureBox.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kTwips = 15;

// Rounds halves to even; values beyond any drawable size are held at a bound so
// that far-off values cannot overflow the integer coordinates (NaN counts as 0).
int nearest(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double kBound = 1e9;
    x = std::clamp(x, -kBound, kBound);
    return int(std::nearbyint(x));
}

// Rounds down, so -1 twip falls in pixel -1, not 0; the small addition keeps a quotient just short
// of a whole number from losing a pixel.
int toPixel(double twipsValue) { return int(std::floor(twipsValue / kTwips + 1e-9)); }

// Stores in little-endian order on every platform. memcpy() is needed because offsets such as 20
// are not aligned for a double; offset plus size must stay inside the block.
template <class T>
void put(QByteArray &block, int offset, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(block.data() + offset, &value, sizeof value);
}

template <class T>
T take(const QByteArray &block, int offset)
{
    T value;
    std::memcpy(&value, block.constData() + offset, sizeof value);
    return qFromLittleEndian(value);
}

std::int16_t vbBool(bool on) { return on ? -1 : 0; }

// An entry read as 16-bit characters and fitted to the block: cut, or padded with
// blanks (0x0020 per character).
QByteArray fitted(QByteArray entry, int size)
{
    // An absent entry arrives empty and becomes all blanks: each 16-bit field then reads 32, and a
    // flag reads as on.
    entry.truncate(size);
    for (int i = int(entry.size()); i < size; ++i)
        entry.append(i % 2 == 0 ? char(0x20) : char(0));
    return entry;
}

const QString kControl = QStringLiteral("Control");
const QString kGraph = QStringLiteral("Graph");

} // namespace

Graph::Graph(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&mobjSets_, &Datasets::Changed, this, &Graph::mobjSets_Changed);
    graphDefaults();
    drawControl();
}

Graph::~Graph()
{
    // The series may be held elsewhere; no change of them may reach a dead chart.
    disconnect(&mobjSets_, nullptr, this, nullptr);
}

// Fields are set directly, not through the setters, so nothing is rendered or signalled here.
void Graph::graphDefaults()
{
    redraw_ = true;
    appearance_ = 1;
    borderStyle_ = 1;
    backColor_ = 16777215;
    axisColor_ = 0;
    gridColor_ = 14671839;
    fixedPoints_ = 20;
    xGridInc_ = 1;
    yGridInc_ = 10;
    maxValue_ = 100;
    minValue_ = 0;
    showGrid_ = true;
    showAxis_ = false;
    fadeIn_ = false;
    barWidth_ = 0.8f;
}

// --- properties -------------------------------------------------------------

void Graph::setRedraw(bool on)
{
    // While off, setters still store their values but renderGraph() returns early outside design
    // mode; switching on draws the result once.
    redraw_ = on;
    if (on)
        refresh();
}

void Graph::setAppearance(std::int32_t value)
{
    appearance_ = std::int16_t(value);
    drawControl();
    changedState();
}

void Graph::setBorderStyle(std::int32_t value)
{
    borderStyle_ = std::int16_t(value);
    drawControl();
    changedState();
}

void Graph::changedState() { emit stateChanged(); }

// Common end of the drawing setters: stateChanged goes out even when rendering is off or the value
// is the same.
void Graph::renderAndTell()
{
    renderGraph();
    changedState();
}

void Graph::setBackColor(std::int32_t c) { backColor_ = c; renderAndTell(); }
void Graph::setAxisColor(std::int32_t c) { axisColor_ = c; renderAndTell(); }
void Graph::setGridColor(std::int32_t c) { gridColor_ = c; renderAndTell(); }
void Graph::setXGridInc(std::int32_t n) { xGridInc_ = n; renderAndTell(); }
void Graph::setYGridInc(double v) { yGridInc_ = v; renderAndTell(); }
void Graph::setMaxValue(double v) { maxValue_ = v; renderAndTell(); }
void Graph::setMinValue(double v) { minValue_ = v; renderAndTell(); }
void Graph::setShowGrid(bool on) { showGrid_ = on; renderAndTell(); }
void Graph::setShowAxis(bool on) { showAxis_ = on; renderAndTell(); }
void Graph::setFadeIn(bool on) { fadeIn_ = on; renderAndTell(); }
void Graph::setBarWidth(float fraction) { barWidth_ = fraction; renderAndTell(); }

void Graph::setFixedPoints(std::int32_t n)
{
    fixedPoints_ = n;
    trimToFixedPoints();
    renderAndTell();
}

void Graph::refresh() { renderGraph(); }

void Graph::drawControl()
{
    if (borderStyle_ == 0)
        setFrameStyle(QFrame::NoFrame);
    else if (appearance_ == 0)
        setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(borderStyle_ == 0 ? 0 : (appearance_ == 0 ? 1 : 2));
    // The drawing area changes with the border.
    refresh();
}

// --- persisted state ----------------------------------------------------------

QByteArray Graph::controlBlock() const
{
    QByteArray block(6, '\0');
    put<std::int16_t>(block, 0, vbBool(redraw_));
    put<std::int16_t>(block, 2, appearance_);
    put<std::int16_t>(block, 4, borderStyle_);
    return block;
}

QByteArray Graph::graphBlock() const
{
    // The offsets must match setGraphBlock(). The flags end at byte 50 and the float starts at 52,
    // so bytes 50 and 51 stay zero.
    QByteArray block(56, '\0');
    put<std::int32_t>(block, 0, backColor_);
    put<std::int32_t>(block, 4, axisColor_);
    put<std::int32_t>(block, 8, gridColor_);
    put<std::int32_t>(block, 12, fixedPoints_);
    put<std::int32_t>(block, 16, xGridInc_);
    put<double>(block, 20, yGridInc_);
    put<double>(block, 28, maxValue_);
    put<double>(block, 36, minValue_);
    put<std::int16_t>(block, 44, vbBool(fadeIn_));
    put<std::int16_t>(block, 46, vbBool(showGrid_));
    put<std::int16_t>(block, 48, vbBool(showAxis_));
    put<float>(block, 52, barWidth_);
    return block;
}

void Graph::setControlBlock(const QByteArray &entry)
{
    const QByteArray block = fitted(entry, 6);
    redraw_ = take<std::int16_t>(block, 0) != 0;
    appearance_ = take<std::int16_t>(block, 2);
    borderStyle_ = take<std::int16_t>(block, 4);
}

void Graph::setGraphBlock(const QByteArray &entry)
{
    const QByteArray block = fitted(entry, 56);
    backColor_ = take<std::int32_t>(block, 0);
    axisColor_ = take<std::int32_t>(block, 4);
    gridColor_ = take<std::int32_t>(block, 8);
    fixedPoints_ = take<std::int32_t>(block, 12);
    xGridInc_ = take<std::int32_t>(block, 16);
    yGridInc_ = take<double>(block, 20);
    maxValue_ = take<double>(block, 28);
    minValue_ = take<double>(block, 36);
    fadeIn_ = take<std::int16_t>(block, 44) != 0;
    showGrid_ = take<std::int16_t>(block, 46) != 0;
    showAxis_ = take<std::int16_t>(block, 48) != 0;
    barWidth_ = take<float>(block, 52);
}

QByteArray Graph::state() const
{
    QMap<QString, QByteArray> bag;
    bag.insert(kControl, controlBlock());
    bag.insert(kGraph, graphBlock());
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    // A fixed stream version keeps the bytes readable under later Qt releases; setState() must use
    // the same one.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << bag;
    return out;
}

void Graph::setState(const QByteArray &state)
{
    QMap<QString, QByteArray> bag;
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_6_0);
    stream >> bag;
    // Unreadable bytes keep the current values.
    if (stream.status() != QDataStream::Ok)
        return;
    setControlBlock(bag.value(kControl));
    setGraphBlock(bag.value(kGraph));
    drawControl();
}

// --- model changes --------------------------------------------------------------

void Graph::mobjSets_Changed()
{
    // Trimming changes the series and can raise Changed again; the flag stops that nested call.
    if (inChanged_)
        return;
    inChanged_ = true;
    trimToFixedPoints();
    // In design mode a render refills the series with demo data, so rendering on every change
    // would feed itself.
    if (!designMode_)
        renderGraph();
    inChanged_ = false;
}

void Graph::trimToFixedPoints()
{
    if (fixedPoints_ <= 0)
        return;
    // Works on a copy of the list, so handlers that run during a removal cannot invalidate the
    // loop. Points are numbered from 1 and go from the front: 23 points with a limit of 20 lose
    // the first three.
    const std::vector<std::shared_ptr<Dataset>> sets(mobjSets_.begin(), mobjSets_.end());
    for (const auto &set : sets)
        while (set->points().count() > fixedPoints_)
            set->points().remove(1);
}

// Number of places across the width: the fixed limit, or without one the longest series, hidden
// ones included. A negative limit is returned as it is.
int Graph::maxPointCount() const
{
    if (fixedPoints_ != 0)
        return fixedPoints_;
    int most = 0;
    for (const auto &set : mobjSets_)
        most = std::max(most, set->points().count());
    return most;
}

// --- drawing ------------------------------------------------------------------------

double Graph::surfaceWidth() const { return contentsRect().width() * kTwips; }
double Graph::surfaceHeight() const { return contentsRect().height() * kTwips; }

// Distance in twips from the top to value 0. With 2985 usable twips and a range of -50 to 100 it
// is 2985 / 150 * 100 = 1990. It lies outside the surface when the range excludes 0, and callers
// must rule out equal bounds.
int Graph::zeroLevel() const
{
    return nearest((surfaceHeight() - kTwips) / (maxValue_ - minValue_) * maxValue_);
}

std::vector<Graph::PlotPoint> Graph::pointCoordinates(const Points &points, const PlotRect &r, double b) const
{
    std::vector<PlotPoint> list;
    const int k = points.count();
    if (k <= 0)
        return list;
    int entries;
    int s;
    // s is the number of places, entries the number of points drawn: 5 points with a limit of 20
    // fill the first 5 of 20 places.
    if (fixedPoints_ == 0 || k < fixedPoints_) {
        entries = k;
        s = fixedPoints_ > 0 ? fixedPoints_ : k;
    } else {
        entries = fixedPoints_;
        s = fixedPoints_;
    }
    if (entries <= 0)
        return list;
    list.resize(std::size_t(entries));
    const bool scaled = maxValue_ != minValue_;
    const int zeroY = scaled ? zeroLevel() : 0;
    for (int i = 1; i <= entries; ++i) {
        PlotPoint &p = list[std::size_t(i - 1)];
        // The ends are set in by half a bar so that the outer bars fit. With a width of 4485, b =
        // 900 and 4 places, the points stand at 450, 1645, 2840 and 4035. A single place is
        // centred.
        if (i == 1)
            p.X = s == 1 ? nearest(r.Left + (r.Right - r.Left) / 2.0) : nearest(r.Left + b / 2);
        else if (i == s)
            p.X = nearest(r.Right - b / 2);
        else
            p.X = nearest((i - 1) * (r.Right - r.Left - b) / (s - 1) + b / 2);
        const double v = points.item(i)->value();
        // Larger values lie higher, hence the subtraction: on 0 to 100 with a height of 2985, the
        // value 40 gives 2985 - 1194 = 1791.
        p.Y = scaled ? nearest(zeroY - (r.Bottom - r.Top) / (maxValue_ - minValue_) * v) : 0;
    }
    return list;
}

namespace {
QPainter *g_painter = nullptr; // the painter of the render in progress (UI thread only)
}

// Takes twips. Like the other draw helpers it may run only inside renderGraph(), while g_painter
// is set; pen width 0 draws one pixel.
void Graph::drawLine(double x1, double y1, double x2, double y2, std::int32_t colour)
{
    g_painter->setPen(QPen(colourFromBgr(colour, palette()), 0));
    g_painter->drawLine(toPixel(x1), toPixel(y1), toPixel(x2), toPixel(y2));
}

void Graph::drawSegment(const PlotPoint &a, const PlotPoint &b, std::int32_t colour)
{
    drawLine(a.X, a.Y, b.X, b.Y, colour);
}

void Graph::drawBar(const PlotRect &box, std::int32_t colour)
{
    // A negative value puts Top below Bottom, so the corners are sorted first.
    const int x1 = toPixel(std::min(box.Left, box.Right));
    const int x2 = toPixel(std::max(box.Left, box.Right));
    const int y1 = toPixel(std::min(box.Top, box.Bottom));
    const int y2 = toPixel(std::max(box.Top, box.Bottom));
    g_painter->setPen(QPen(Qt::black, 0));
    g_painter->setBrush(colourFromBgr(colour, palette()));
    g_painter->drawRect(x1, y1, x2 - x1, y2 - y1);
    g_painter->setBrush(Qt::NoBrush);
}

void Graph::drawPointMarker(const PlotPoint &p, std::int32_t colour)
{
    const double r = 40 / kTwips;
    g_painter->setPen(QPen(Qt::black, 0));
    g_painter->setBrush(colourFromBgr(colour, palette()));
    g_painter->drawEllipse(QPointF(toPixel(p.X) + 0.5, toPixel(p.Y) + 0.5), r, r);
    g_painter->setBrush(Qt::NoBrush);
}

void Graph::drawGrid(const PlotRect &r, std::int32_t colour, double b)
{
    const int n = maxPointCount();
    if (n <= 0 || !showGrid_)
        return;
    const double sh = surfaceHeight();
    const int h = nearest(sh - kTwips);
    if (xGridInc_ > 0) {
        for (int i = xGridInc_; i <= n; i += xGridInc_) {
            int x;
            if (i == 1)
                x = n == 1 ? nearest(r.Left + (r.Right - r.Left) / 2.0) : nearest(r.Left + b / 2);
            else if (i == n)
                x = nearest(r.Right - b / 2);
            else
                x = nearest((i - 1) * (r.Right - r.Left - b) / (n - 1) + b / 2);
            drawLine(x, 0, x, h, colour);
        }
    }
    if (maxValue_ > minValue_) {
        const int z = zeroLevel();
        const int t = nearest(h / (maxValue_ - minValue_) * yGridInc_);
        // A zero or negative step, or one that rounds to 0 twips, would divide by zero or never
        // end the loops below.
        if (t <= 0)
            return;
        const double right = surfaceWidth() - kTwips;
        // Only the lines that fall inside 0..h; far-off zero levels cost nothing.
        const long long down0 = std::max(0LL, (long long)std::ceil(double(z - h) / t));
        // On 1000 to 1100 with h = 3000 and t = 300, z is 33000 and j starts at 100, the first
        // line inside, instead of 0.
        for (long long j = down0; z - j * t >= 0; ++j) {
            const double y = double(z - j * t);
            drawLine(0, h - y, right, h - y, gridColor_);
        }
        const long long up0 = std::max(0LL, (long long)std::ceil(double(-z) / t));
        for (long long j = up0; z + j * t <= h; ++j) {
            const double y = double(z + j * t);
            drawLine(0, h - y, right, h - y, gridColor_);
        }
    }
}

void Graph::showDemoData()
{
    mobjSets_.clear();
    auto set = mobjSets_.add();
    for (int p : {80, 10, 70, 25, 50, 45, 15, 85, 5, 75, 65})
        set->points().add(minValue_ + p / 100.0 * (maxValue_ - minValue_));
}

void Graph::renderGraph()
{
    if (height() <= 0 || width() <= 0)
        return;
    if (!redraw_ && !designMode_)
        return;
    if (designMode_)
        showDemoData();

    const QSize size = contentsRect().size();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    if (picDraw_.size() != size)
        picDraw_ = QImage(size, QImage::Format_RGB32);
    picDraw_.fill(colourFromBgr(backColor_, palette()));

    QPainter painter(&picDraw_);
    g_painter = &painter;

    const double sw = surfaceWidth();
    const double sh = surfaceHeight();
    // One pixel short of the surface, so the far edge falls in the last pixel: 300 pixels give
    // 4485 twips, pixel 299.
    const int w = nearest(sw - kTwips);
    const int h = nearest(sh - kTwips);
    const int n = maxPointCount();
    const PlotRect plot{0, w, 0, h};
    const double range = maxValue_ - minValue_;
    const int z = maxValue_ > minValue_ ? zeroLevel() : 0;

    drawGrid(plot, gridColor_, 0);

    // Kept between series: one without bars that follows a bar series uses the same inset, so its
    // points meet the bar centres.
    double b = 0;
    const std::vector<std::shared_ptr<Dataset>> sets(mobjSets_.begin(), mobjSets_.end());
    for (const auto &set : sets) {
        const Points &values = set->points();
        if (values.count() < 1 || !set->visible())
            continue;
        if (n > 0 && set->showBars()) {
            // A bar takes the fraction barWidth_ of its share of the width: 4485 / 20 * 0.8 gives
            // 179. With fadeIn_ and only 5 points the share is a fifth, and the bar 718.
            const int m = fadeIn_ && values.count() <= n ? values.count() : n;
            b = nearest(double(w) / m * barWidth_);
        }
        const std::vector<PlotPoint> pts = pointCoordinates(values, plot, b);
        if (set->showLines() || set->showBars() || set->showCaps()) {
            for (std::size_t i = 0; i < pts.size(); ++i) {
                PlotRect box{nearest(pts[i].X - b / 2), nearest(pts[i].X + b / 2), pts[i].Y, z};
                if (set->showBars())
                    drawBar(box, set->barColor());
                if (set->showLines() && i > 0)
                    drawSegment(pts[i - 1], pts[i], set->lineColor());
                // A zero value range has no cap position; no cap then.
                if (set->showCaps() && range != 0) {
                    // On a rising range this is the point's own height; item() counts from 1. The
                    // cap reaches 30 twips, two pixels, down from there.
                    const int c = nearest(z - h / range * values.item(int(i) + 1)->value());
                    box.Top = c;
                    box.Bottom = c + 30;
                    drawBar(box, set->capColor());
                }
            }
        }
        // Drawn within the series loop, so a chart whose series are all hidden or empty shows no
        // axis. The horizontal line goes to value 0, or to the nearer edge when 0 is out of range.
        if (showAxis_) {
            drawLine(0, 0, 0, h, axisColor_);
            if (maxValue_ <= 0) {
                drawLine(0, 0, w, 0, axisColor_);
            } else if (minValue_ < 0) {
                const double y = h / range * maxValue_;
                drawLine(0, y, w, y, axisColor_);
            } else {
                drawLine(0, h, w, h, axisColor_);
            }
        }
        if (set->showPoints()) {
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const int idx = int(i) + 1;
                // The first point is marked, then each multiple of the increment: 5 marks 1, 5, 10
                // and so on. Zero marks all, and a negative increment counts by its size.
                if (idx == 1 || xGridInc_ == 0 || (xGridInc_ > 0 && idx % xGridInc_ == 0) ||
                    (xGridInc_ < 0 && idx % -xGridInc_ == 0))
                    drawPointMarker(pts[i], set->pointColor());
            }
        }
    }
    g_painter = nullptr;
    painter.end();
    update(); // the block copy: the next paint shows the new picture at once
}

void Graph::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    refresh();
}

void Graph::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inner = contentsRect();
    // The sizes can differ when a resize came while redrawing was off; the plain background then
    // replaces the old picture.
    if (picDraw_.size() == inner.size())
        painter.drawImage(inner.topLeft(), picDraw_);
    else
        painter.fillRect(inner, colourFromBgr(backColor_, palette()));
}
