#pragma once
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRawFont>
#include <QRect>

class QPainter;

// Large text drawn from kept glyph images. Qt keeps no glyph images for fonts above 64
// pixels: it turns every glyph into an outline and fills it on every paint, which for a
// gauge's big reading costs more than the rest of the frame. Here each glyph is filled once
// for each place on the screen it is drawn at and copied from then on.
//
// A glyph is filled as the direct drawing fills it: the same glyph at the same place within
// a pixel, on an image of the glyph's own size, so the copy gives the direct drawing's pixels
// but for rounding (a few levels where a curve's corners round to another 64th of a pixel).
// Where two glyphs of a text would share a pixel, the text is drawn directly, as a copy could
// not blend them as one outline does.
class GlyphImages {
public:
    GlyphImages();
    ~GlyphImages();
    GlyphImages(const GlyphImages &) = delete;
    GlyphImages &operator=(const GlyphImages &) = delete;

    // Whether Qt fills this font's glyphs as outlines, so that keeping them pays.
    static bool drawnAsOutlines(const QFont &font);

    // A text laid out on one line from (0, 0), the way one of Qt's drawings lays it out:
    // QStaticText (the leading included: the corner is the top-left of the text) or
    // QPainter::drawText into a rectangle (the leading left out).
    enum class Layout { StaticText, DrawText };
    struct Line {
        QList<QGlyphRun> glyphs; // none for a text of more than one line
        qreal advance = 0;       // as QFontMetrics::horizontalAdvance gives it, unrounded
        qreal naturalWidth = 0;  // without trailing spaces
        qreal height = 0;        // ascent and descent
    };
    static Line layOut(const QString &text, const QFont &font, Layout layout);
    // The same, kept: a gauge's reading comes back to the texts it showed before.
    const Line &line(const QString &text, const QFont &font, Layout layout);

    // Draws the glyphs in the pen colour of `p`; false when they must be drawn directly
    // (a painter that scales or rotates, glyphs that share a pixel), nothing drawn then.
    bool draw(QPainter &p, const QList<QGlyphRun> &glyphs);
    // Forgets every kept glyph and line (for a new font).
    void clear()
    {
        clearGlyphs();
        lines_.clear();
    }
    // The kept glyph images of the whole program never take more than this: glyphs of a
    // screen-sized font are large, and every large reading keeps its own.
    static constexpr qsizetype kMaxKeptBytes = 16 * 1024 * 1024;
    // The bytes of the glyph images kept here, and by every instance together.
    qsizetype keptBytes() const { return keptBytes_; }
    static qsizetype programKeptBytes();

private:
    struct Key {
        QRawFont font;
        quint32 glyph = 0;
        QPoint at; // device position, 1/64 pixel
        QRgb colour = 0;
        bool operator==(const Key &o) const
        {
            return glyph == o.glyph && at == o.at && colour == o.colour && font == o.font;
        }
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.glyph, key.at, key.colour); }
    struct Glyph {
        QImage image;
        QPoint corner; // device position of the image
        QRect inked;   // device pixels the glyph changes
    };

    // The kept glyph, filled first when new; a null image when it cannot be kept.
    Glyph glyph(const Key &key, const QRawFont &font, QPointF position, QPoint deviceOffset, QPainter &p);

    void clearGlyphs();
    // Makes room for `bytes` more within the program's bound: this instance's glyphs go
    // first, then those of the others that keep the most.
    void makeRoom(qsizetype bytes);

    QHash<Key, Glyph> kept_;
    qsizetype keptBytes_ = 0;
    QHash<QString, Line> lines_;
};
