#include "display/ui/SpeedometerGauge.h"

#include "platform/Convert.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "params/GaugeDivisions.h"
#include "common/UnreadableSettings.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159; // the dial's own value, so ticks land where they always did

// Dial colours are read from the settings at each redraw, so a colour saved in the
// colour dialog shows the next time a dial is drawn. A missing or broken value
// falls back to the start-up default rather than leaving the dial half drawn.
std::int32_t displayColour(const char *key, std::int32_t fallback)
{
    const auto value = convert::toInt32(unreadable::checkedText(QStringLiteral("Display"), QLatin1String(key)));
    return value ? *value : fallback;
}

std::int32_t roundEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value);
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return -2147483647 - 1;
    return std::int32_t(r);
}

QString valueText(float value, std::int16_t decimals)
{
    return convert::readingText(value, decimals == 1 || decimals == 2 ? decimals : -1);
}

} // namespace

QPoint SpeedometerGauge::pointOffset(double theta, double rho)
{
    const double a = (45.0 - theta) * kPi / 180.0;
    return QPoint(roundEven(-std::cos(a) * rho), roundEven(std::sin(a) * rho));
}

void SpeedometerGauge::configure(PictureBox *dial, LineShape *needle, AutoSizeLabel *peak, AutoSizeLabel *value,
                                 AutoSizeLabel *name, std::int32_t minimum, std::int32_t maximum, std::int32_t warning,
                                 std::int32_t majorDivisions, std::int32_t minorDivisions, std::int16_t decimals,
                                 bool visualAlert)
{
    drawPic = dial;
    needleLine = needle;
    needleOwner = needle ? needle->container() : nullptr;
    peakLabel = peak;
    valueLabel = value;
    nameLabel = name;
    alertOn = false;
    alertEnabled = visualAlert;

    picWidth = drawPic ? drawPic->scaleWidth() : 0;
    picHeight = drawPic ? drawPic->scaleHeight() : 0;

    scaleMin = minimum;
    scaleMax = maximum;
    scaleWarn = warning == 0 ? maximum : warning;

    cx = picWidth / 2;
    cy = roundEven((picHeight / 2) * 1.12); // below the middle, where the dial is open
    valueDecimals = decimals;

    if (1.1 * picHeight <= picWidth)
        rimRadius = roundEven((picHeight / 2) * 1.1);
    else
        rimRadius = roundEven((picWidth / 2) * 0.95);
    needleLen = rimRadius;

    // The span in 64 bits: a scale from a large negative to a large positive value
    // does not overflow. An empty scale leaves the needle at its minimum end.
    const double span = double(std::int64_t(scaleMax) - std::int64_t(scaleMin));
    degPerUnit = span != 0 ? 270.0 / span : 0.0;

    majorDivs = majorDivisions;
    minorDivs = minorDivisions;

    drawDial();
    // A reading held from before shows again on the new dial; without one the dial shows none
    // (no needle, no number) rather than a 0 nobody read. The peak keeps what was read before.
    if (hasReading)
        write(reading, false);
    else
        showNoReading();
    if (peakText.isEmpty() && peakLabel && !peakLabel->text().isEmpty()) {
        peakLabel->setText(peakText); // no peak before a reading
        centreAcross(peakLabel);
    }
}

void SpeedometerGauge::setValue(float newReading) { write(newReading, true); }

void SpeedometerGauge::clearReading() { write(std::numeric_limits<float>::quiet_NaN(), false); }

void SpeedometerGauge::resetPeak()
{
    peakValue = 0;
    peakText.clear();
    if (peakLabel) {
        peakLabel->setText(peakText);
        centreAcross(peakLabel);
    }
}

void SpeedometerGauge::showNoReading()
{
    if (valueLabel) {
        valueLabel->setText(QString());
        centreAcross(valueLabel);
    }
    if (needleLine && needleOwner)
        needleLine->setVisible(false);
    setAlert(false);
}

void SpeedometerGauge::setAlert(bool on)
{
    if (on == alertOn)
        return;
    alertOn = on;
    if (drawPic)
        drawPic->setBackColor(on ? bgrFromRgb(kAlertBackground) : displayColour("GaugeBack", 0));
    drawDial();
}

void SpeedometerGauge::write(float newReading, bool isReading)
{
    const double v = newReading;
    // No reading (a field that is no number, a value whose inputs were not read): no text, no
    // needle and no alert, never another record's reading; the peak keeps what was read.
    if (std::isnan(v)) {
        hasReading = false;
        showNoReading();
        return;
    }
    if (v < scaleMin || v > scaleMax)
        curValue = v > scaleMax ? float(scaleMax) : float(scaleMin);
    else
        curValue = newReading;
    // Only the needle stops at the scale's end; the text says what was read.
    reading = newReading;
    hasReading = true;

    setAlert(double(reading) >= scaleWarn && alertEnabled);
    drawNeedle();
    if (isReading)
        holdPeak();
}

void SpeedometerGauge::holdPeak()
{
    if (!peakLabel)
        return;
    // A label that no longer holds what the gauge wrote was reset by its window: the peak
    // starts again with this reading, below 0 too.
    const bool restart = peakText.isEmpty() || peakLabel->text() != peakText;
    if (!restart && !(reading > peakValue))
        return;
    peakValue = reading;
    // In the value's own format: a value "-0.20" has the peak "-0.20".
    peakText = valueText(reading, valueDecimals);
    peakLabel->setText(peakText);
    centreAcross(peakLabel);
}

void SpeedometerGauge::centreAcross(AutoSizeLabel *label) const
{
    const double left = (picWidth / 2) - (label->widthTwips() / 2);
    if (left != label->left())
        label->setLeft(left);
}

void SpeedometerGauge::drawNeedle()
{
    const float theta = float((double(curValue) - scaleMin) * degPerUnit);
    const QPoint tip = pointOffset(theta, needleLen);

    // A text that grows or shrinks stays centred, rather than hanging off the place
    // its earlier text had.
    if (valueLabel) {
        valueLabel->setText(valueText(reading, valueDecimals));
        centreAcross(valueLabel);
    }

    if (needleLine && needleOwner) {
        needleLine->setEnds(cx, cy, cx + tip.x(), cy + tip.y());
        needleLine->setVisible(true);
    }
}

void SpeedometerGauge::drawDial()
{
    if (!drawPic)
        return;
    PictureBox &pic = *drawPic;

    pic.setAutoRedraw(true);
    pic.cls();
    pic.setDrawWidth(4);

    // Rings 40 twips (under 3 pixels) apart, 4 pixels wide: one solid band.
    const std::int32_t rim = displayColour("GaugeCircle", 0xFF0000);
    for (std::int32_t r = rimRadius; r >= 0.82 * rimRadius && r > 0; r -= 40)
        pic.arc(cx, cy, r, rim, 5.5f, 3.95f);

    const double L = needleLen;
    // Counts beyond the dial's bounds (only a caller that skipped the catalogue's checks
    // can pass them) draw no ticks of their kind, as zero does, rather than millions.
    if (divisions::majorInRange(majorDivs) && degPerUnit != 0) {
        const std::int32_t ticker = displayColour("GaugeTicker", 0x00FF00);
        const std::int32_t subTicker = displayColour("GaugeSubTicker", 0x00FF00);
        const std::int32_t warnTicker = displayColour("GaugeWarnTicker", 33023);
        const double span = double(std::int64_t(scaleMax) - std::int64_t(scaleMin));
        const double stepDeg = (span / majorDivs) * degPerUnit;
        const bool minorTicks = divisions::minorInRange(minorDivs);
        const double minorDeg = minorTicks ? stepDeg / minorDivs : 0;

        // The numbers' size first, so each is measured in the font it is printed in.
        pic.setFontName(QStringLiteral("Arial"));
        pic.setFontSize(0.007 * L);

        for (std::int32_t i = 0; i <= majorDivs; ++i) {
            const double theta = i * stepDeg;
            const QPoint outer = pointOffset(theta, L);
            const QPoint inner = pointOffset(theta, 0.82 * L);
            const double xi = cx + inner.x();
            const double yi = cy + inner.y();
            pic.setDrawWidth(2);
            // The number is the tick's own value: a division that is no whole number (0 to 6 in
            // five) prints its decimals rather than a neighbour's number.
            const double tv = convert::roundTo(scaleMin + span * i / majorDivs, 2);
            pic.line(cx + outer.x(), cy + outer.y(), xi, yi, tv >= scaleWarn ? warnTicker : ticker);

            // The number sits inwards of the tick's inner end, along the tick, by half
            // its own diagonal.
            const QString s = QString::number(tv, 'g', 15);
            const double tw = pic.textWidth(s);
            const double th = pic.textHeight(s);
            const double d = std::sqrt((tw / 2) * (tw / 2) + (th / 2) * (th / 2));
            const double a = (45.0 - theta) * kPi / 180.0;
            pic.setCurrentX(roundEven(xi - (roundEven(-std::cos(a) * d) + tw / 1.5)));
            pic.setCurrentY(roundEven(yi - (roundEven(std::sin(a) * d) + th / 2)));
            pic.printNumber(tv);

            if (i < majorDivs && minorTicks) {
                pic.setDrawWidth(1);
                const std::int32_t minorColour = tv >= scaleWarn ? warnTicker : subTicker;
                for (std::int32_t j = 1; j < minorDivs; ++j) {
                    const double t = i * stepDeg + j * minorDeg;
                    const QPoint from = pointOffset(t, 0.91 * L);
                    const QPoint to = pointOffset(t, L);
                    pic.line(cx + from.x(), cy + from.y(), cx + to.x(), cy + to.y(), minorColour);
                }
            }
        }
    }

    if (valueLabel)
        valueLabel->setFontSize(0.015 * L);
    if (peakLabel)
        peakLabel->setFontSize(0.005 * L);
    if (nameLabel)
        nameLabel->setFontSize(0.007 * L);
    if (needleLine && needleOwner)
        needleLine->setBorderWidth(roundEven(0.002 * L));

    // Each label centred across the picture; the name's bottom on the middle line,
    // the value's on the bottom edge.
    if (nameLabel)
        centreAcross(nameLabel);
    if (peakLabel)
        centreAcross(peakLabel);
    if (valueLabel)
        centreAcross(valueLabel);
    if (nameLabel)
        nameLabel->setTop((picHeight / 2) - nameLabel->heightTwips());
    if (peakLabel)
        peakLabel->setTop(roundEven(((picHeight / 2) - peakLabel->heightTwips()) * 1.7));
    if (valueLabel)
        valueLabel->setTop(picHeight - valueLabel->heightTwips());
}
