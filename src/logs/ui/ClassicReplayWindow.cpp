/*
 * Shows a replayed log on speedometer dials, one a cell. Each cell has a face made in the
 * constructor, a Scale kept in scales_ and a gauge created at its first set-up. setupGauge builds
 * the Scale from a log column, setUp passes it with the face's parts to the gauge, and showValue
 * then feeds in readings. As the scales are kept apart from the gauges, redrawGauges can configure
 * every dial again after a resize without the log columns.
 */
#include "logs/ui/ClassicReplayWindow.h"

#include "platform/Convert.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"

#include <QPushButton>

namespace {

constexpr std::int32_t kButtonFace = -2147483633;

void setButtonBack(QPushButton *button, std::int32_t bgr)
{
    // Works on a copy of the button's own palette, so its other colours stay as they are.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colourFromBgr(bgr, palette));
    button->setPalette(palette);
}

} // namespace

ClassicReplayWindow::ClassicReplayWindow(QWidget *owner) : ReplayWindow(owner, false)
{
    setObjectName(QStringLiteral("ClassicReplayWindow"));
    for (int i = 0; i < kCells; ++i) {
        // The faces come first, since the colour, name and gauge steps further down all use their
        // labels and pictures.
        const ClassicGaugeFace &face = faces_[std::size_t(i)] = ClassicGaugeFace::make(this); // no number until a record shows one
        for (AutoSizeLabel *label : {face.value, face.max, face.name})
            label->setFontName(QStringLiteral("Arial"));
        connect(face.max, &AutoSizeLabel::clicked, this, [this, i] { resetPeak(i); });
        face.picture->lower(); // beneath the lamp rows, which reach into the lowest row's place
    }
    getColours();
    for (int i = 0; i < kCells; ++i)
        faces_[std::size_t(i)].name->setText(QString());
    finishLoad();
}

ClassicReplayWindow::~ClassicReplayWindow() = default;

void ClassicReplayWindow::getColours() { colours_ = GaugeColours::read(); }

void ClassicReplayWindow::resetPeak(int index)
{
    // A click on the maximum label can come before the cell has a gauge, and then does nothing.
    if (auto &gauge = gauges[std::size_t(index)])
        gauge->resetPeak();
}

void ClassicReplayWindow::setUp(int i, const Scale &s)
{
    auto &gauge = gauges[std::size_t(i)];
    // The gauge is created once and afterwards only configured anew, so a repeated set-up works on
    // the same object.
    if (!gauge)
        gauge = std::make_unique<SpeedometerGauge>();
    const ClassicGaugeFace &face = faces_[std::size_t(i)];
    gauge->configure(face.picture, face.needle, face.max, face.value, face.name, s.min, s.max, s.warn, s.ticks, s.subTicks, s.decimals, s.alert);
}

void ClassicReplayWindow::resetGauge(int i)
{
    faces_[std::size_t(i)].name->setText(QString());
    scales_[std::size_t(i)] = Scale{};
    // This call also guarantees that the gauge exists, which the two unchecked calls below depend
    // on. They drop the reading and the peak left from the earlier use of the cell.
    setUp(i, scales_[std::size_t(i)]);
    gauges[std::size_t(i)]->clearReading();
    gauges[std::size_t(i)]->resetPeak();
}

bool ClassicReplayWindow::setupGauge(int g, const LogData &column)
{
    const auto range = logs::gaugeRange(column);
    // A column without a usable range leaves the cell's name, scale and gauge untouched; the
    // caller learns of it only from the result.
    if (!range)
        return false;
    Scale s;
    s.min = range->first;
    s.max = range->second;
    s.warn = column.Warn();
    s.ticks = column.tickerNum();
    s.subTicks = column.subTickerNum();
    s.decimals = std::int16_t(column.decPointNum());
    s.alert = column.vAlert();
    // Kept for redrawGauges, which has no column to read the scale from.
    scales_[std::size_t(g)] = s;
    // The name first: the set-up centres the labels by their texts.
    faces_[std::size_t(g)].name->setText(column.Name());
    setUp(g, s);
    return true;
}

void ClassicReplayWindow::showValue(int g, float value)
{
    // A value for a cell that was never set up is dropped.
    if (auto &gauge = gauges[std::size_t(g)])
        gauge->setValue(value);
}

void ClassicReplayWindow::paintWindow()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colourFromBgr(colours_.GaugeWindow, palette));
    setPalette(palette);
    // A child widget fills its background from the palette only with this set.
    setAutoFillBackground(true);
    setButtonBack(btnPlay(), colours_.GaugeWindow);
    setButtonBack(btnStop(), colours_.GaugeWindow);
}

void ClassicReplayWindow::placeCell(int i, const QRect &pixels)
{
    const ClassicGaugeFace &face = faces_[std::size_t(i)];
    // The picture gets its new size before the face is painted into it.
    face.picture->setGeometry(pixels);
    face.paint(colours_);
}

void ClassicReplayWindow::paintLamps()
{
    for (int i = 0; i < kLampPairs; ++i) {
        // State and name of a pair share one text colour; the lamp backgrounds are not touched
        // here.
        lblRegister(i)->setForeColor(colours_.GaugeRegister);
        lblOnOff(i)->setForeColor(colours_.GaugeRegister);
    }
}

void ClassicReplayWindow::redrawGauges()
{
    // Each dial keeps its scale across a resize: a loaded log's scales stay, and the record
    // shown is shown again at the new size.
    for (int i = 0; i < kCells; ++i)
        setUp(i, scales_[std::size_t(i)]);
    // Comes after the loop, so the values are shown on dials already configured for the new size.
    // With no record shown there is nothing to repeat.
    if (recordShown())
        setDataDisplay();
}

std::int32_t ClassicReplayWindow::lampResetColour() const { return kButtonFace; }
