#include "display/ui/AutoSizeLabel.h"

#include "display/ui/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Every reading of a scale (an engine speed in steps of 12.5 up to 8000 is 640 texts).
constexpr qsizetype kMaxShownTexts = 2048;

QFont initialFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(twips::fontPixelSize(8));
    return font;
}

} // namespace

AutoSizeLabel::AutoSizeLabel(QWidget *parent)
    : QWidget(parent), font_(initialFont()), metrics_(font_), lineHeight_(metrics_.height())
{
    laidOut_.setTextFormat(Qt::PlainText);
    fit();
}

AutoSizeLabel::AutoSizeLabel(const QString &text, QWidget *parent) : AutoSizeLabel(parent)
{
    setText(text);
}

void AutoSizeLabel::setText(const QString &text)
{
    // A display writes its labels on every frame: an unchanged text costs nothing.
    if (text == text_)
        return;
    text_ = text;
    laidOut_ = shown(text_).laidOut;
    layOutGlyphs();
    fit();
    update();
}

void AutoSizeLabel::setForeColor(std::int32_t bgr)
{
    foreColor_ = bgr;
    update();
}

void AutoSizeLabel::setBackColor(std::int32_t bgr)
{
    backColor_ = bgr;
    update();
}

void AutoSizeLabel::setOpaque(bool opaque)
{
    opaque_ = opaque;
    update();
}

void AutoSizeLabel::setFontName(const QString &name)
{
    font_.setFamily(name);
    fontChanged();
}

void AutoSizeLabel::setFontSize(double points)
{
    fontPoints_ = points;
    font_.setPixelSize(twips::fontPixelSize(points));
    fontChanged();
}

void AutoSizeLabel::setFontBold(bool bold)
{
    font_.setBold(bold);
    fontChanged();
}

void AutoSizeLabel::fontChanged()
{
    metrics_ = QFontMetrics(font_);
    lineHeight_ = metrics_.height();
    shown_.clear();
    laidOut_ = shown(text_).laidOut;
    outlines_ = GlyphImages::drawnAsOutlines(font_);
    kept_.clear();
    layOutGlyphs();
    fit();
    update();
}

void AutoSizeLabel::layOutGlyphs()
{
    glyphs_ = outlines_ ? kept_.line(text_, font_, GlyphImages::Layout::StaticText) : GlyphImages::Line();
}

void AutoSizeLabel::fit()
{
    // One pixel more than the text, so that a slanted last glyph is not cut. Laid-out glyphs
    // know their advance already: the text is not shaped a second time.
    int advance = qRound(glyphs_.advance);
    if (glyphs_.glyphs.isEmpty()) {
        ShownText &entry = shown(text_);
        if (entry.advance < 0)
            entry.advance = metrics_.horizontalAdvance(text_);
        advance = entry.advance;
    }
    const int w = text_.isEmpty() ? 0 : advance + 1;
    const int h = lineHeight_;
    if (w != width() || h != height())
        resize(w, h);
}

AutoSizeLabel::ShownText &AutoSizeLabel::shown(const QString &text)
{
    if (const auto known = shown_.find(text); known != shown_.end())
        return *known;
    if (shown_.size() >= kMaxShownTexts)
        shown_.clear();
    ShownText entry;
    entry.laidOut.setTextFormat(Qt::PlainText);
    entry.laidOut.setText(text);
    // Laid out in the painter's font on its first paint; the copy in laidOut_ shares that work.
    return *shown_.insert(text, entry);
}

void AutoSizeLabel::setLeft(double value)
{
    left_ = value;
    move(twips::toPixels(left_), y());
}

void AutoSizeLabel::setTop(double value)
{
    top_ = value;
    move(x(), twips::toPixels(top_));
}

int AutoSizeLabel::widthTwips() const { return width() * twips::kPerPixel; }

int AutoSizeLabel::heightTwips() const { return height() * twips::kPerPixel; }

int AutoSizeLabel::widthTwipsOf(const QString &text) const
{
    return text.isEmpty() ? 0 : (metrics_.horizontalAdvance(text) + 1) * twips::kPerPixel;
}

void AutoSizeLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (opaque_)
        p.fillRect(rect(), colourFromBgr(backColor_, palette()));
    p.setFont(font_);
    p.setPen(colourFromBgr(foreColor_, palette()));
    if (!glyphs_.glyphs.isEmpty() && kept_.draw(p, glyphs_.glyphs))
        return;
    // Its top-left corner here puts the baseline at the font's ascent.
    p.drawStaticText(QPointF(0, 0), laidOut_);
}

void AutoSizeLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(event);
}
