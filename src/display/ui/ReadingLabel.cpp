#include "display/ui/ReadingLabel.h"

#include <QPainter>

void ReadingLabel::layOut()
{
    if (font() != laidOutFont_)
        kept_.clear(); // glyphs of another font
    laidOutText_ = text();
    laidOutFont_ = font();
    laidOut_ = true;
    line_ = {};
    // Characters QPainter::drawText treats in a way of its own (mnemonics, tabs, line breaks,
    // length variants) are left to it.
    for (QChar c : laidOutText_)
        if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x9c) || c == QChar::LineSeparator)
            return;
    if (laidOutText_.isEmpty() || !GlyphImages::drawnAsOutlines(laidOutFont_))
        return;
    line_ = kept_.line(laidOutText_, laidOutFont_, GlyphImages::Layout::DrawText);
}

bool ReadingLabel::drawKept()
{
    if (!laidOut_ || laidOutText_ != text() || laidOutFont_ != font())
        layOut();
    if (line_.glyphs.isEmpty() || frameWidth() != 0 || margin() != 0 || indent() > 0 ||
        alignment() != Qt::AlignCenter || wordWrap() || !isEnabled() || textFormat() != Qt::PlainText ||
        layoutDirection() != Qt::LeftToRight)
        return false;
    // Where QLabel's drawText puts the line: centred in the contents, clipped when too large.
    const QRectF r = contentsRect();
    const qreal top = (r.height() - line_.height) / 2;
    const qreal naturalWidth = line_.naturalWidth;
    if (!r.contains(QRectF(r.x() + (r.width() - naturalWidth) / 2, r.y() + top, naturalWidth, line_.height)))
        return false;
    const QPointF origin(r.x() + (r.width() - line_.advance) / 2, r.y() + top);
    QList<QGlyphRun> placed = line_.glyphs;
    for (QGlyphRun &run : placed) {
        QList<QPointF> positions = run.positions();
        for (QPointF &at : positions)
            at += origin;
        run.setPositions(positions);
    }
    QPainter p(this);
    p.setPen(QPen(palette().brush(foregroundRole()), 1));
    return kept_.draw(p, placed);
}

void ReadingLabel::paintEvent(QPaintEvent *event)
{
    if (!drawKept())
        PlainLabel::paintEvent(event);
}
