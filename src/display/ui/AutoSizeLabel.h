#pragma once
#include "display/ui/GlyphImages.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <cstdint>

// A label that sizes itself to its text, placed in its parent's twips. Transparent
// unless made opaque; colours as stored (0xBBGGRR or a negative system colour).
// Setting the same text again does nothing, so a display may write it every frame.
class AutoSizeLabel : public QWidget {
    Q_OBJECT
public:
    explicit AutoSizeLabel(QWidget *parent = nullptr);
    AutoSizeLabel(const QString &text, QWidget *parent);

    const QString &text() const { return text_; }
    void setText(const QString &text);

    void setForeColor(std::int32_t bgr);
    std::int32_t foreColor() const { return foreColor_; }
    void setBackColor(std::int32_t bgr);
    std::int32_t backColor() const { return backColor_; }
    void setOpaque(bool opaque);
    bool isOpaque() const { return opaque_; }

    void setFontName(const QString &name);
    QString fontName() const { return font_.family(); }
    void setFontSize(double points);
    double fontSize() const { return fontPoints_; }
    void setFontBold(bool bold);
    bool fontBold() const { return font_.bold(); }

    // Place in the parent's twips; the size follows the text.
    void setLeft(double value);
    void setTop(double value);
    double left() const { return left_; }
    double top() const { return top_; }
    int widthTwips() const;
    int heightTwips() const;
    // The width the label would take for `text` in its font.
    int widthTwipsOf(const QString &text) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void fontChanged();
    void layOutGlyphs();
    void fit();

    // A text as this font shows it: its width (-1 until asked for: a large font's kept glyph
    // images know theirs) and its laid-out glyphs.
    struct ShownText {
        int advance = -1;
        QStaticText laidOut;
    };
    ShownText &shown(const QString &text);

    QString text_;
    // The current text, laid out on its first paint and shared with its entry in shown_.
    QStaticText laidOut_;
    // A large font's glyphs, drawn from kept images rather than filled on every paint.
    bool outlines_ = false;
    GlyphImages::Line glyphs_;
    GlyphImages kept_;
    QFont font_;
    QFontMetrics metrics_;
    int lineHeight_ = 0;
    // The texts shown in this font: a reading comes back to the texts it showed before, and
    // shaping one anew on every frame is a good part of a frame's cost.
    QHash<QString, ShownText> shown_;
    double fontPoints_ = 8;
    double left_ = 0;
    double top_ = 0;
    std::int32_t foreColor_ = -2147483630; // button text
    std::int32_t backColor_ = -2147483633; // button face
    bool opaque_ = false;
};
