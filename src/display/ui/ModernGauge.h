#pragma once
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>

class QLabel;
class QWidget;
namespace aa {
class Surface;
}

// The anti-aliased 180-degree arc gauge of the modern windows. It draws on a picture box owned
// by the window (into an image the gauge keeps over the box's inner area) and shows the
// reading in a label that lies inside that box.
//
// The window calls redrawFace(0xFF000000) after every resize of the box; the kept image makes
// a redraw on paint requests unnecessary (calling it there anyway is harmless). A window starts
// a DrawingSession before the first gauge operation: without a running session the gauge
// updates its label but draws nothing.
class ModernGauge {
public:
    ModernGauge() = default;
    ~ModernGauge();
    ModernGauge(const ModernGauge &) = delete;
    ModernGauge &operator=(const ModernGauge &) = delete;

    // The picture box the face is drawn on and the label of the reading inside it, the title,
    // the scale, the reading's decimals, and whether the face turns red at and above the
    // warning value. Draws nothing and leaves the label alone; a warning value of 0 means the
    // maximum.
    void configure(QWidget *face, QLabel *value, const QString &title, std::int32_t minimum,
                   std::int32_t maximum, std::int32_t warning, std::uint8_t decimals, bool visualAlert);
    // Redraws only the value arc.
    void refresh();
    // The reading clamped to the scale: where the value arc ends.
    float value() const { return curValue_; }
    // Clamps the arc to the scale; the label and the alert follow the reading itself, beyond
    // the scale too. Starts or ends the alert, redraws the arc. NaN is no reading: no text, no
    // arc, no alert.
    void setValue(float value);
    void clearReading();
    bool showsReading() const { return hasReading_; }
    // Redraws the whole face on `background` (0xAARRGGBB).
    void drawGauge(std::uint32_t background);
    // Redraws the whole face in the look the gauge is in: red while in alert,
    // otherwise on `normalBack` (after a resize, the alert must not be lost).
    void redrawFace(std::uint32_t normalBack);

    // The label's text of a reading: "0.00" for 2 decimals, "0.0" for 1, whole for 0, the general
    // form (up to seven significant digits) for more; never digits single precision does not hold.
    static QString valueText(float value, std::uint8_t decimals);
    // Scale number k (0 to 4) of a scale: general number form, at most 2 decimals.
    static QString scaleText(std::int32_t min, std::int32_t max, int k);

    std::int32_t scaleMin() const { return scaleMin_; }
    std::int32_t scaleMax() const { return scaleMax_; }
    std::int32_t scaleWarn() const { return scaleWarn_; }
    float degPerUnit() const { return degPerUnit_; }
    float picWidth() const { return picWidth_; }
    float picHeight() const { return picHeight_; }
    std::uint8_t valueDecimals() const { return valueDecimals_; }
    bool alertEnabled() const { return alertEnabled_; }
    bool alertOn() const { return alertOn_; }
    const QString &gaugeTitle() const { return gaugeTitle_; }

    // Where the reading's label may lie in a face W x H: inside the value arc where it is above
    // the arc's ends, clear of the scale's end numbers, within the face.
    struct ReadingRoom {
        double width = 0, height = 0;
        QPointF centre;              // of the arc's ellipse
        double innerA = 0, innerB = 0; // half axes of the arc's inner edge
        QRectF ends[2];              // the minimum's and the maximum's numbers
        QRectF name;                 // the gauge's name at the foot
        bool holds(const QRect &box) const;
    };
    ReadingRoom readingRoom(double W, double H) const;

    // The sizes a face W x H is drawn with: the width the strokes are sized on, the track's
    // and the value arc's widths, the value arc's inset in the track, and the font of the
    // scale's numbers and the name.
    struct FaceSizes {
        double strokeBase = 0, track = 0, valuePen = 0, inset = 0;
        QFont font;
    };
    static FaceSizes faceSizes(double W, double H);
    // Where scale number k (0 the minimum to 4 the maximum) and the name are drawn on a face W x H.
    QRectF numberBox(int k, double W, double H) const;
    QRectF nameBox(double W, double H) const;

private:
    aa::Surface *surface(bool create);
    void setLabelBackground(std::uint32_t rgb);
    void placeLabel();

    QPointer<QWidget> drawPic_;
    QPointer<QLabel> valueLabel_;
    QPointer<aa::Surface> surface_;
    QImage face_; // the face without the value arc, to erase it cleanly
    float curValue_ = 0;
    float reading_ = 0; // as given, for the label and the alert
    bool hasReading_ = false;
    float lastValue_ = 0;
    // The longest text of the two scale ends: a longer reading may need a wider label.
    qsizetype fitChars_ = 0;
    bool labelWidened_ = false; // wider than the scale's ends need, for such a reading
    // The arc the kept image shows, in degrees of sweep; unknown after a new face.
    float shownDeg_ = 0;
    bool arcShown_ = false;
    std::int32_t scaleMax_ = 0;
    std::int32_t scaleMin_ = 0;
    std::int32_t scaleWarn_ = 0;
    float degPerUnit_ = 0;
    float picWidth_ = 0;
    float picHeight_ = 0;
    std::uint8_t valueDecimals_ = 0;
    bool alertEnabled_ = false;
    bool alertOn_ = false;
    QString gaugeTitle_;
};
