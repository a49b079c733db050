#include "display/ui/ModernGauge.h"

#include "platform/Convert.h"
#include "display/DrawingSession.h"
#include "display/ui/AaCanvas.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr aa::Argb kBlack = 0xFF000000;
constexpr aa::Argb kWhite = 0xFFFFFFFF;
constexpr aa::Argb kRed = 0xFFFF0000;
constexpr aa::Argb kGrey = 0xFF808080;
constexpr aa::Argb kLightGrey = 0xFFD3D3D3;

double roundEven(double value) { return std::nearbyint(value); }

int decimalsOf(std::uint8_t decimals) { return decimals == 2 ? 2 : decimals == 1 ? 1 : 0; }

const QStringList &scaleFamilies()
{
    static const QStringList families{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    return families;
}

} // namespace

ModernGauge::FaceSizes ModernGauge::faceSizes(double W, double H)
{
    FaceSizes sizes;
    // The strokes follow the width up to a face half as wide again as it is high; a wider,
    // flatter face sizes them on its height, else the ring fills it and leaves the reading
    // no room inside.
    sizes.strokeBase = std::min(W, 1.5 * H);
    sizes.track = sizes.strokeBase / 15;
    sizes.valuePen = sizes.strokeBase / 11;
    sizes.inset = sizes.strokeBase / 30;
    // The numbers and the name at 0.8 of the width's track, but never taller than the room
    // above the track (H/6), where the top number stands.
    const QImage measure = aa::makeImage(QSize(1, 1), 1);
    double pixels = 0.8 * W / 15;
    const auto tall = [&](double size) { return QFontMetricsF(aa::boldFont(scaleFamilies(), size), &measure).height(); };
    if (const double designed = tall(pixels); designed > H / 6 && designed > 0) {
        pixels *= H / 6 / designed;
        // Font heights do not scale quite evenly: a step smaller until it fits.
        while (pixels > 1 && tall(pixels) > H / 6)
            pixels *= 0.97;
    }
    sizes.font = aa::boldFont(scaleFamilies(), pixels);
    return sizes;
}

ModernGauge::~ModernGauge() { delete surface_.data(); }

void ModernGauge::configure(QWidget *face, QLabel *value, const QString &title, std::int32_t minimum,
                            std::int32_t maximum, std::int32_t warning, std::uint8_t decimals, bool visualAlert)
{
    drawPic_ = face;
    valueLabel_ = value;
    scaleMin_ = minimum;
    scaleMax_ = maximum;
    // A reading held from before stays on the new scale; without one the arc is empty.
    curValue_ = hasReading_
                    ? std::clamp(reading_, float(std::min(minimum, maximum)), float(std::max(minimum, maximum)))
                    : float(scaleMin_);
    lastValue_ = curValue_;
    alertEnabled_ = visualAlert;
    alertOn_ = false;
    scaleWarn_ = warning == 0 ? maximum : warning;
    gaugeTitle_ = title;
    valueDecimals_ = decimals;
    if (!hasReading_ && valueLabel_)
        valueLabel_->setText(QString());
    const std::int64_t span = std::int64_t(scaleMax_) - scaleMin_;
    if (span < std::numeric_limits<std::int32_t>::min() || span > std::numeric_limits<std::int32_t>::max())
        return; // no scale to draw; degPerUnit stays as it was
    // An empty scale draws every arc with no length, as on a fresh gauge.
    degPerUnit_ = span == 0 ? 0.0f : float(180.0 / double(span));
}

void ModernGauge::setValue(float value)
{
    // No reading: no text, no arc and no alert, never another record's reading.
    if (std::isnan(value)) {
        hasReading_ = false;
        if (valueLabel_)
            valueLabel_->setText(QString());
        curValue_ = float(scaleMin_);
        if (alertOn_) {
            setLabelBackground(0x000000);
            alertOn_ = false;
            drawGauge(kBlack); // the new face, with the empty arc
        } else {
            refresh();
        }
        return;
    }
    hasReading_ = true;
    if (value < float(scaleMin_))
        curValue_ = float(scaleMin_);
    else if (value > float(scaleMax_))
        curValue_ = float(scaleMax_);
    else
        curValue_ = value;
    // Only the arc stops at the scale's end; the label says what was read.
    reading_ = value;
    const QString text = valueText(reading_, valueDecimals_);
    if (double(reading_) >= double(scaleWarn_) && alertEnabled_) {
        if (!alertOn_) {
            setLabelBackground(0x0000FF);
            alertOn_ = true;
            drawGauge(kRed);
        }
    } else if (alertOn_) {
        setLabelBackground(0x000000);
        alertOn_ = false;
        drawGauge(kBlack);
    }
    if (valueLabel_) {
        valueLabel_->setText(text);
        // A reading beyond the scale can be longer than both ends: never cut a digit. Back
        // within them, the label takes its usual size again.
        if (text.size() > fitChars_ ? valueLabel_->sizeHint().width() > valueLabel_->width() : labelWidened_)
            placeLabel();
    }
    refresh();
}

void ModernGauge::refresh()
{
    const float W = picWidth_, H = picHeight_;
    aa::Surface *shown = surface(false);
    if (!DrawingSession::anyRunning() || !shown || W <= 0 || H <= 0 || shown->image().isNull()) {
        lastValue_ = curValue_;
        arcShown_ = false;
        return;
    }
    const float rawDeg = float((curValue_ - float(scaleMin_)) * degPerUnit_);
    const float deg = rawDeg > 0 ? rawDeg : 0; // a reading at or below the start shows no arc
    lastValue_ = curValue_;
    if (arcShown_ && deg == shownDeg_)
        return; // the face shows this reading already
    const FaceSizes sizes = faceSizes(W, H);
    const float pw = float(sizes.valuePen), inset = float(sizes.inset);
    // The track's box shrunk by the inset + pw/2 on every side: the arc runs just inside the track.
    const QRectF box(W / 10 + inset + pw / 2, H / 5 + inset + pw / 2, float(W / 1.25) - 2 * inset - pw,
                     H - 2 * inset - pw);
    // The upper half of the box with the pen and a pixel of smoothing around it.
    const qreal pad = pw / 2 + 2;
    const QRectF band(box.left() - pad, box.top() - pad, box.width() + 2 * pad, box.height() / 2 + pad + 2);
    // Only the stretch between the old and the new end changes; the arc before it is the same
    // stroke, so a reading that moves a little costs a little.
    QRectF area = band;
    if (arcShown_)
        area &= aa::steadyArcChange(box, 180, shownDeg_, deg, pw);
    QImage &image = shown->image();
    area = aa::devicePixelsAround(image, area);
    // Erase by restoring the face and draw the arc once: strokes laid over one another
    // would harden the smoothed edges, and an erasing pen would cover the face's gradient.
    aa::copyArea(image, face_, area);
    if (deg > 0 && box.width() > 0 && box.height() > 0) {
        aa::Canvas canvas(image);
        canvas.clipTo(area);
        canvas.drawSteadyArc(aa::pen(kWhite, pw), box, 180, deg);
    }
    shownDeg_ = deg;
    arcShown_ = true;
    shown->update(area.toAlignedRect());
}

void ModernGauge::redrawFace(std::uint32_t normalBack) { drawGauge(alertOn_ ? kRed : normalBack); }

void ModernGauge::drawGauge(std::uint32_t background)
{
    QWidget *pic = drawPic_;
    if (!pic)
        return;
    const QRect inner = pic->contentsRect();
    const float W = float(inner.width()), H = float(inner.height());
    picWidth_ = W;
    picHeight_ = H;
    placeLabel();
    if (!DrawingSession::anyRunning())
        return;
    aa::Surface *shown = surface(true);
    shown->setGeometry(inner);
    face_ = aa::makeImage(inner.size(), pic->devicePixelRatioF());
    if (face_.isNull()) {
        shown->image() = QImage();
        lastValue_ = curValue_;
        arcShown_ = false;
        return;
    }
    const FaceSizes sizes = faceSizes(W, H);
    {
        aa::Canvas c(face_);
        // Background: a grey gradient down into the back colour, a dark-to-grey band at the foot.
        c.clear(background);
        c.fillRect(aa::verticalGradient(QRectF(0, 0, W, H / 3), kGrey, background), 0, 0, W, H / 3 - 1);
        c.fillRect(aa::verticalGradient(QRectF(0, 0, W, H / 8), kBlack, kGrey), 0, H + 1 - H / 8, W, H / 8);

        // Rounded frame on the very edge; its brush repeats from near the bottom.
        const QPen frame = aa::pen(aa::verticalGradient(QRectF(0, H + 1 - H / 8, W, H), kGrey, kBlack),
                                  sizes.strokeBase / 20);
        c.drawLine(frame, 0, H - 14, 0, 14);
        c.drawArc(frame, QRectF(0, 0, 30, 30), 180, 90);
        c.drawLine(frame, 14, 0, W - 14, 0);
        c.drawArc(frame, QRectF(W - 30, 0, 30, 30), 270, 90);
        c.drawLine(frame, W, 14, W, H - 14);
        c.drawArc(frame, QRectF(0, H - 30, 30, 30), 90, 90);
        c.drawLine(frame, 14, H, W - 14, H);
        c.drawArc(frame, QRectF(W - 30, H - 30, 30, 30), 0, 90);

        const float tw = float(sizes.track);
        const QRectF track(W / 10, H / 5, float(W / 1.25), H);
        c.drawArc(aa::pen(kBlack, tw), track, 180, 180);

        // Warning arc from the warning value to the maximum; a warning value off the scale
        // is drawn at the scale's end instead of past it.
        const float low = float(std::min(scaleMin_, scaleMax_)), high = float(std::max(scaleMin_, scaleMax_));
        const float warn = std::clamp(float(scaleWarn_), low, high);
        c.drawArc(aa::pen(kRed, tw / 3), track, (warn - float(scaleMin_)) * degPerUnit_ + 180,
                  float(scaleMax_) * degPerUnit_ - warn * degPerUnit_);

        const QPen rim = aa::pen(aa::verticalGradient(QRectF(0, H + 1 - H / 8, W, H), kBlack, kLightGrey), 1);
        c.drawArc(rim, QRectF(W / 10 - tw / 2 - 1, H / 5 - tw / 2 - 1, float(W / 1.25) + tw + 2, H + tw + 2), 180,
                  180);

        // Ticks are one-degree arcs on the track: the first two begin at their scale point,
        // the others end at it.
        const float q = float(double(std::int64_t(scaleMax_) - scaleMin_) / 4 * degPerUnit_);
        const float hq = q / 2;
        const QPen major = aa::pen(kWhite, tw), minor = aa::pen(kWhite, tw / 2);
        c.drawArc(major, track, 180, 1);
        c.drawArc(minor, track, 180 + hq, 1);
        for (int k = 1; k <= 4; ++k) {
            c.drawArc(major, track, k * q + 179, 1);
            if (k <= 3)
                c.drawArc(minor, track, k * q + hq + 179, 1);
        }

        const QBrush white(QColor::fromRgba(kWhite));
        for (int k = 0; k <= 4; ++k) {
            const QRectF at = numberBox(k, W, H);
            c.drawText(sizes.font, white, at.left(), at.top(), scaleText(scaleMin_, scaleMax_, k));
        }
        const QRectF name = nameBox(W, H);
        c.drawText(sizes.font, white, name.left(), name.top(), gaugeTitle_);
    }
    shown->image() = face_;
    arcShown_ = false; // a bare face: the whole arc is drawn again
    refresh();
    shown->update();
}

QString ModernGauge::valueText(float value, std::uint8_t decimals)
{
    // More decimals than two: the reading in general form, as the classic gauge shows it, so
    // that 0.0025 does not read 0 (and 1.4142135623 not 1).
    return convert::readingText(value, decimals > 2 ? -1 : decimalsOf(decimals));
}

void ModernGauge::clearReading() { setValue(std::numeric_limits<float>::quiet_NaN()); }

QString ModernGauge::scaleText(std::int32_t min, std::int32_t max, int k)
{
    const double value = double(min) + double(std::int64_t(max) - min) / 4 * k;
    return convert::generalText(float(convert::roundTo(value, 2)));
}

aa::Surface *ModernGauge::surface(bool create)
{
    if (surface_ && surface_->parentWidget() == drawPic_)
        return surface_;
    if (!create || !drawPic_)
        return nullptr;
    delete surface_.data(); // left on a picture box this gauge no longer draws on
    surface_ = new aa::Surface(drawPic_);
    surface_->lower(); // beneath the value label
    surface_->show();
    return surface_;
}

void ModernGauge::setLabelBackground(std::uint32_t bgr)
{
    if (!valueLabel_)
        return;
    QPalette palette = valueLabel_->palette();
    palette.setColor(QPalette::Window, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    valueLabel_->setPalette(palette);
    valueLabel_->setAutoFillBackground(true);
}

ModernGauge::ReadingRoom ModernGauge::readingRoom(double W, double H) const
{
    ReadingRoom room;
    room.width = W;
    room.height = H;
    const FaceSizes sizes = faceSizes(W, H);
    const double pw = sizes.valuePen;
    // The inner edge of the value arc, a pixel of smoothing inside it.
    room.centre = QPointF(W / 2, H / 5 + H / 2);
    room.innerA = (W / 1.25 - 2 * sizes.inset - pw) / 2 - pw / 2 - 1;
    room.innerB = (H - 2 * sizes.inset - pw) / 2 - pw / 2 - 1;
    // The scale's end numbers and the name, as drawGauge places them.
    room.ends[0] = numberBox(0, W, H);
    room.ends[1] = numberBox(4, W, H);
    room.name = nameBox(W, H);
    return room;
}

QRectF ModernGauge::numberBox(int k, double W, double H) const
{
    const QImage measure = aa::makeImage(QSize(1, 1), 1);
    const QFontMetricsF metrics(faceSizes(W, H).font, &measure);
    const double sw = metrics.horizontalAdvance(scaleText(scaleMin_, scaleMax_, k)), sh = metrics.height();
    QPointF at;
    switch (k) {
    case 0: at = {W / 10 - sw / 2, H / 5 + H / 2}; break;                        // minimum, left end
    case 1: at = {W / 8 - sw / 2, H / 4 - sh / 2}; break;                        // upper left
    case 2: at = {W / 10 + roundEven(W / 2.5) - sw / 2, H / 6 - sh}; break;      // top
    case 3: at = {W - W / 8 - sw / 2, H / 4 - sh / 2}; break;                    // upper right
    default: at = {W / 10 + float(W / 1.25) - sw / 2, H / 5 + roundEven(H / 2)}; // maximum, right end
    }
    return QRectF(at, QSizeF(sw, sh));
}

QRectF ModernGauge::nameBox(double W, double H) const
{
    const FaceSizes sizes = faceSizes(W, H);
    const QImage measure = aa::makeImage(QSize(1, 1), 1);
    const QFontMetricsF metrics(sizes.font, &measure);
    const double nw = metrics.horizontalAdvance(gaugeTitle_), nh = metrics.height();
    return QRectF(W / 2 - nw / 2, H - sizes.inset - nh, nw, nh);
}

bool ModernGauge::ReadingRoom::holds(const QRect &r) const
{
    if (r.left() < 0 || r.top() < 0 || r.right() >= width || r.bottom() >= height)
        return false;
    const QRectF box(r);
    for (const QRectF &drawn : {ends[0], ends[1], name})
        if (drawn.width() > 0 && box.intersects(drawn.adjusted(-1, -1, 1, 1)))
            return false;
    // Above the arc's ends the box's upper corners must lie inside the arc.
    const double dy = centre.y() - box.top();
    if (dy <= 0)
        return true;
    if (innerA <= 0 || innerB <= 0 || dy >= innerB)
        return false;
    const double half = innerA * std::sqrt(1 - (dy / innerB) * (dy / innerB));
    return box.left() >= centre.x() - half && box.right() <= centre.x() + half;
}

void ModernGauge::placeLabel()
{
    QLabel *label = valueLabel_;
    if (!label || !drawPic_)
        return;
    const QRect inner = drawPic_->contentsRect();
    const double W = inner.width(), H = inner.height();
    QFont font = label->font();
    font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);

    // One fixed size that fits both ends of the scale, measured on a stand-in so that the
    // label itself is not touched (a window may call this from its paint handler).
    QLabel probe;
    probe.setFrameStyle(label->frameStyle());
    probe.setMargin(label->margin());
    probe.setIndent(label->indent());
    probe.setContentsMargins(label->contentsMargins());
    const int places = decimalsOf(valueDecimals_);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString maxText = places ? locale.toString(double(scaleMax_), 'f', places) : QString::number(scaleMax_);
    const QString minText = places ? locale.toString(double(scaleMin_), 'f', places) : QString::number(scaleMin_);
    fitChars_ = std::max(maxText.size(), minText.size());
    // A reading beyond the scale that is showing keeps all its digits.
    const QString reading = label->text().size() > fitChars_ ? label->text() : QString();
    const auto extent = [&](const QString &text) {
        probe.setText(text);
        return probe.sizeHint();
    };
    const ReadingRoom room = readingRoom(W, H);
    // A pixel between the reading and the name.
    const double bottom = room.name.width() > 0 ? std::min(H - H / 6, std::floor(room.name.top() - 1)) : H - H / 6;
    struct Placed {
        QRect box;
        bool widened = false;
    };
    const auto placeAt = [&](int pixels) {
        font.setPixelSize(pixels);
        probe.setFont(font);
        QSize size = extent(maxText).expandedTo(extent(minText));
        Placed placed;
        if (!reading.isEmpty()) {
            const int needed = extent(reading).width();
            placed.widened = needed > size.width();
            size.setWidth(std::max(size.width(), needed));
        }
        // Centred, its bottom edge at 5H/6, or above the name where a short face has the name
        // reach higher.
        placed.box = QRect(int(roundEven(W / 2 - size.width() / 2.0)), int(roundEven(bottom - size.height())),
                           size.width(), size.height());
        return placed;
    };
    // H/6 points on the 96 dots per inch the layouts are made for, where the reading lies
    // inside the arc and clear of the scale's ends; in a tall or narrow cell, as large as fits.
    const int designed = std::max(1, int(roundEven(H / 6 * 96 / 72)));
    int pixels = designed;
    if (!room.holds(placeAt(designed).box)) {
        int low = 1, high = designed - 1;
        pixels = 1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            if (room.holds(placeAt(mid).box)) {
                pixels = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
    }
    const Placed placed = placeAt(pixels);
    labelWidened_ = placed.widened;
    if (label->font() != font)
        label->setFont(font);
    label->setGeometry(placed.box.translated(inner.topLeft()));
    if (drawPic_->children().last() != label)
        label->raise();
    label->show();
}
