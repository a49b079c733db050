#pragma once
#include <QPointer>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <cstdint>

class AutoSizeLabel;
class LineShape;
class PictureBox;

// The classic needle gauge: a round dial with a 270-degree scale open at the
// bottom, drawn once into a picture box's kept image, with a needle line and the
// value, peak and name labels lying over it. The owning window creates and colours
// the controls; the gauge only draws, places and writes them.
//
// A new reading moves the needle and changes the two texts; the dial is redrawn
// only by configure and when the visual alert starts or ends.
class SpeedometerGauge {
public:
    // Back colour while the reading is at or above the warning value: light red.
    static constexpr QRgb kAlertBackground = 0xFF8080;

    // Takes the picture box's size and the scale and draws the dial; a reading the gauge holds
    // shows again on it, otherwise the dial shows none. A warning value of 0 means the maximum.
    // The dial with its needle, peak, value and name labels; the scale runs from minimum to
    // maximum with that many major and minor divisions, the readings show with that many
    // decimals, and a visual alert colours the dial at and above the warning value.
    void configure(PictureBox *dial, LineShape *needle, AutoSizeLabel *peak, AutoSizeLabel *value,
                   AutoSizeLabel *name, std::int32_t minimum, std::int32_t maximum, std::int32_t warning,
                   std::int32_t majorDivisions, std::int32_t minorDivisions, std::int16_t decimals,
                   bool visualAlert);

    // The current reading, clamped to the scale (where the needle points).
    float value() const { return curValue; }
    // A reading; NaN is none: no value text, no needle, no alert. The peak label holds the
    // highest reading since the last resetPeak (or since its window changed its text), beyond
    // the scale too, in the value's format; empty until a reading comes.
    void setValue(float reading);
    // No reading (a new parameter on the dial, a new log): as setValue(NaN).
    void clearReading();
    void resetPeak();
    bool showsReading() const { return hasReading; }

    // The dial's geometry, in the picture box's twips.
    int centreX() const { return cx; }
    int centreY() const { return cy; }
    int radius() const { return rimRadius; }
    int needleLength() const { return needleLen; }
    double degreesPerUnit() const { return degPerUnit; }
    std::int32_t warningValue() const { return scaleWarn; }
    bool alertShowing() const { return alertOn; }

    // Offset from the centre of the point at scale angle `theta` (degrees from the
    // minimum end) and distance `rho`, each part rounded half to even.
    static QPoint pointOffset(double theta, double rho);

private:
    void write(float newReading, bool isReading);
    void showNoReading();
    void setAlert(bool on);
    void holdPeak();
    void drawNeedle();
    void drawDial();
    void centreAcross(AutoSizeLabel *label) const;

    std::int32_t picWidth = 0;
    std::int32_t picHeight = 0;
    std::int32_t scaleMax = 0;
    std::int32_t scaleWarn = 0;
    std::int32_t scaleMin = 0;
    double degPerUnit = 0;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    std::int32_t needleLen = 0;
    QPointer<PictureBox> drawPic;
    std::int32_t rimRadius = 0;
    bool alertOn = false;
    bool alertEnabled = false;
    LineShape *needleLine = nullptr; // owned by needleOwner
    QPointer<PictureBox> needleOwner;
    QPointer<AutoSizeLabel> peakLabel;
    QPointer<AutoSizeLabel> valueLabel;
    QPointer<AutoSizeLabel> nameLabel;
    std::int32_t majorDivs = 0;
    std::int32_t minorDivs = 0;
    std::int16_t valueDecimals = 0;
    float curValue = 0;
    // The reading as given: the value text and the alert show it, even beyond the scale.
    float reading = 0;
    bool hasReading = false;
    // The highest reading and the text the gauge last gave the peak label.
    float peakValue = 0;
    QString peakText;
};
