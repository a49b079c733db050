#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LineShape;

// Layouts are computed in twips at a fixed 15 to the pixel, so they do not
// depend on the screen's resolution.
namespace twips {
constexpr int kPerPixel = 15;
inline int toPixels(double twips) { return qRound(twips / kPerPixel); }
inline double toPixelsF(double twips) { return twips / kPerPixel; }
inline QRect toPixels(double left, double top, double width, double height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}
// Points to a pixel height at the 96 dots per inch the twip layouts assume.
int fontPixelSize(double points);
} // namespace twips

// A stored colour: 0xBBGGRR, or negative for a system colour by the index in its
// low byte (15 button face, 18 button text ...), taken from `palette`.
QColor colourFromBgr(std::int32_t value, const QPalette &palette = QPalette());
// The stored form 0xBBGGRR of a colour written 0xRRGGBB.
constexpr std::int32_t bgrFromRgb(QRgb rgb)
{
    return std::int32_t(((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu));
}

// One drawing call, as a test or a trace sees it. Coordinates in twips.
struct DrawOp {
    enum class Kind { Clear, Line, Box, Arc, Text };
    Kind kind = Kind::Clear;
    QPointF from;          // line start, box corner, arc centre, text position
    QPointF to;            // line end, opposite box corner
    double radius = 0;     // arc
    double startAngle = 0; // arc, radians counter-clockwise
    double endAngle = 0;
    std::int32_t colour = 0;
    int width = 0; // pen width in pixels
    QString text;
};

// A drawing surface with a kept image: what is drawn stays and is shown again
// on every repaint without the owner's help. Positions and lengths in twips,
// pen widths in pixels, font sizes in points. Line shapes lie above the image.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    // Place and size in the parent's twips.
    void setGeometryTwips(double left, double top, double width, double height);
    // Inner size in twips.
    int scaleWidth() const { return width() * twips::kPerPixel; }
    int scaleHeight() const { return height() * twips::kPerPixel; }

    // Kept either way: drawing always goes into the image.
    void setAutoRedraw(bool on) { autoRedraw_ = on; }
    bool autoRedraw() const { return autoRedraw_; }

    // A new back colour clears the image to it, as a picture box does.
    void setBackColor(std::int32_t bgr);
    std::int32_t backColor() const { return backColor_; }
    void setForeColor(std::int32_t bgr) { foreColor_ = bgr; }
    std::int32_t foreColor() const { return foreColor_; }
    void setDrawWidth(int pixels) { drawWidth_ = pixels < 1 ? 1 : pixels; }
    int drawWidth() const { return drawWidth_; }

    void setFontName(const QString &name);
    QString fontName() const { return font_.family(); }
    void setFontSize(double points);
    double fontSize() const { return fontPoints_; }
    void setFontBold(bool bold);

    // Top-left corner of the next printed text, twips.
    void setCurrentX(double x) { currentX_ = x; }
    void setCurrentY(double y) { currentY_ = y; }
    double currentX() const { return currentX_; }
    double currentY() const { return currentY_; }

    // Clears the image to the back colour and puts the text position at the top left.
    void cls();
    void line(double x1, double y1, double x2, double y2, std::int32_t bgr);
    void box(double x1, double y1, double x2, double y2, std::int32_t bgr, bool filled);
    void circle(double x, double y, double radius, std::int32_t bgr);
    // Arc from `start` to `end` radians, counter-clockwise from the positive x axis.
    void arc(double x, double y, double radius, std::int32_t bgr, double start, double end);
    // Prints at the text position in the fore colour, then moves it to the next line.
    void print(const QString &text);
    // A number prints with a blank before it where a minus sign would stand.
    void printNumber(double number);
    double textWidth(const QString &text) const;
    double textHeight(const QString &text) const;

    // A line object lying above the image; it lives as long as the picture box.
    LineShape *addLine();

    const QImage &image() const { return image_; }
    void setDrawObserver(std::function<void(const DrawOp &)> observer) { observer_ = std::move(observer); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class LineShape;
    QColor colour(std::int32_t bgr) const { return colourFromBgr(bgr, palette()); }
    void ensureImage();
    void report(const DrawOp &op) const
    {
        if (observer_)
            observer_(op);
    }

    QImage image_;
    std::vector<std::unique_ptr<LineShape>> lines_;
    std::function<void(const DrawOp &)> observer_;
    QFont font_;
    double fontPoints_ = 8;
    std::int32_t backColor_ = -2147483633; // button face
    std::int32_t foreColor_ = -2147483630; // button text
    int drawWidth_ = 1;
    double currentX_ = 0;
    double currentY_ = 0;
    bool autoRedraw_ = false;
};
