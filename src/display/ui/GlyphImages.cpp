#include "display/ui/GlyphImages.h"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <climits>

namespace {

// Every instance, for the program-wide bound (the UI thread only, as all drawing).
QList<GlyphImages *> &instances()
{
    static QList<GlyphImages *> all;
    return all;
}
qsizetype g_programKeptBytes = 0;

// Qt's own limit for its glyph images, in pixels (its default unless set for the process).
int cachedGlyphLimit()
{
    static const int limit = [] {
        const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return set > 0 ? set : 64;
    }();
    return limit;
}

// A label shows a handful of glyphs in a few places each (digits in four or five places,
// a place or two for each text width); far more means the places keep changing.
constexpr qsizetype kMaxKept = 256;
// Every reading of a scale laid out (an engine speed in steps of 12.5 up to 8000 is 640).
constexpr qsizetype kMaxLines = 2048;

// The device pixels in `image` (placed at `corner`) that are not fully transparent.
QRect inkedPixels(const QImage &image, QPoint corner)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom)).translated(corner);
}

} // namespace

bool GlyphImages::drawnAsOutlines(const QFont &font)
{
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return pixels > cachedGlyphLimit();
}

GlyphImages::Line GlyphImages::layOut(const QString &text, const QFont &font, Layout how)
{
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    // No width to wrap at, as either drawing has.
    if (how == Layout::StaticText) {
        line.setLeadingIncluded(true);
        line.setLineWidth(1e6);
    } else {
        line.setLineWidth(0x01000000);
    }
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine)
        return {};
    return {line.glyphRuns(), line.horizontalAdvance(), line.naturalTextWidth(), line.ascent() + line.descent()};
}

const GlyphImages::Line &GlyphImages::line(const QString &text, const QFont &font, Layout how)
{
    if (const auto found = lines_.constFind(text); found != lines_.cend())
        return *found;
    if (lines_.size() >= kMaxLines)
        lines_.clear();
    return *lines_.insert(text, layOut(text, font, how));
}

bool GlyphImages::draw(QPainter &p, const QList<QGlyphRun> &glyphs)
{
    const QTransform device = p.deviceTransform();
    const QPointF offset(device.dx(), device.dy());
    const QPoint deviceOffset = offset.toPoint();
    if (device.type() > QTransform::TxTranslate || QPointF(deviceOffset) != offset ||
        p.pen().style() != Qt::SolidLine || p.pen().brush().style() != Qt::SolidPattern)
        return false;
    const QRgb colour = p.pen().color().rgba();
    QVarLengthArray<Glyph, 8> parts;
    for (const QGlyphRun &run : glyphs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QPointF at = (positions[i] + offset) * 64;
            const Key key{run.rawFont(), indexes[i], QPoint(qRound(at.x()), qRound(at.y())), colour};
            const Glyph part = glyph(key, run.rawFont(), positions[i], deviceOffset, p);
            if (part.image.isNull())
                return false;
            parts.append(part);
        }
    }
    for (qsizetype i = 0; i < parts.size(); ++i)
        for (qsizetype j = i + 1; j < parts.size(); ++j)
            if (parts[i].inked.intersects(parts[j].inked))
                return false;
    for (const Glyph &part : parts)
        if (!part.inked.isEmpty())
            p.drawImage(QPointF(part.corner) - offset, part.image);
    return true;
}

GlyphImages::Glyph GlyphImages::glyph(const Key &key, const QRawFont &font, QPointF position, QPoint deviceOffset,
                                      QPainter &p)
{
    if (const auto found = kept_.constFind(key); found != kept_.cend())
        return *found;
    // The outline's control points bound it; smoothing reaches a pixel beyond.
    const QRectF outline = font.pathForGlyph(key.glyph).boundingRect().translated(position + QPointF(deviceOffset));
    // What lies left of or above the device is not drawn there either.
    const QRect area = outline.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(QRect(0, 0, INT_MAX, INT_MAX));
    if (area.isEmpty()) {
        Glyph nothing; // wholly off the device: nothing to copy
        nothing.image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        nothing.image.fill(Qt::transparent);
        return nothing;
    }
    // The glyph is filled on an image of its own size, moved by whole pixels only: the
    // outline keeps its place within a pixel, and the fill gives the direct drawing's pixels.
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        QPainter s(&image);
        s.setRenderHints(p.renderHints());
        s.setPen(p.pen());
        s.translate(deviceOffset - area.topLeft());
        QGlyphRun one;
        one.setRawFont(font);
        one.setGlyphIndexes({key.glyph});
        one.setPositions({position});
        s.drawGlyphRun(QPointF(0, 0), one);
    }
    Glyph made;
    made.image = image;
    made.corner = area.topLeft();
    made.inked = inkedPixels(made.image, made.corner);
    if (kept_.size() >= kMaxKept)
        clearGlyphs();
    makeRoom(made.image.sizeInBytes());
    kept_.insert(key, made);
    keptBytes_ += made.image.sizeInBytes();
    g_programKeptBytes += made.image.sizeInBytes();
    return made;
}

GlyphImages::GlyphImages() { instances().append(this); }

GlyphImages::~GlyphImages()
{
    clearGlyphs();
    instances().removeOne(this);
}

qsizetype GlyphImages::programKeptBytes() { return g_programKeptBytes; }

void GlyphImages::clearGlyphs()
{
    g_programKeptBytes -= keptBytes_;
    kept_.clear();
    keptBytes_ = 0;
}

void GlyphImages::makeRoom(qsizetype bytes)
{
    if (g_programKeptBytes + bytes <= kMaxKeptBytes)
        return;
    clearGlyphs();
    while (g_programKeptBytes + bytes > kMaxKeptBytes) {
        const auto most = std::max_element(instances().cbegin(), instances().cend(), [](auto *a, auto *b) {
            return a->keptBytes_ < b->keptBytes_;
        });
        if (most == instances().cend() || (*most)->keptBytes_ == 0)
            return;
        (*most)->clearGlyphs();
    }
}
