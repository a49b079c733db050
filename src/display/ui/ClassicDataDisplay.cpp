/*
 * Fills a data display window with twelve needle gauges and keeps them in step with the saved
 * selection and the decoded values. Construction builds the faces and records the selection; a
 * resize then lays everything out and configures the gauges, which are made on first need. Each
 * setDataDisplay call takes over changed cells first, then hands readings to the gauges, updates
 * the lamps and lets the base class ask for the stream the selection needs.
 */
#include "display/ui/ClassicDataDisplay.h"

#include "params/SharedData.h"
#include "display/SelectionChanges.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"

#include <QPushButton>

namespace {

// The catalogue entry of display cell i, or nullptr when the cell names none.
const GaugeInfo *cellEntry(const GaugeSelections &selections, int i)
{
    const int index = catalogueIndex(selections.gaugeSelection()[std::size_t(i)]);
    return index < 0 ? nullptr : &shared().catalogue()[std::size_t(index)];
}

// Starts from the button's own palette, so the roles other than Button keep their colours.
void setButtonBack(QPushButton *button, std::int32_t bgr)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colourFromBgr(bgr, palette));
    button->setPalette(palette);
}

} // namespace

ClassicDataDisplay::ClassicDataDisplay(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                                       const GaugeSelections *selections)
    : DataDisplayWindow(owner, link, live, stream, selections)
{
    setObjectName(QStringLiteral("ClassicDataDisplay"));
    for (int i = 0; i < kCells; ++i) {
        const ClassicGaugeFace &face = faces_[std::size_t(i)] = ClassicGaugeFace::make(this); // no number until the unit sends one
        connect(face.max, &AutoSizeLabel::clicked, this, [this, i] { resetPeak(i); });
        face.picture->lower(); // beneath the lamp rows, which reach into the lowest row's place
    }
    loadSettings();
}

ClassicDataDisplay::~ClassicDataDisplay() = default;

void ClassicDataDisplay::loadSettings()
{
    live().clearLampTexts(kLampRows);
    getColours();
    for (int i = 0; i < kCells; ++i) {
        // Recorded so that followSelection picks up only the cells changed after this point.
        shownCells_[std::size_t(i)] = selections().gaugeSelection()[std::size_t(i)];
        if (const GaugeInfo *entry = cellEntry(selections(), i))
            faces_[std::size_t(i)].name->setText(entry->Name());
    }
    loadLamps();
    setCaptions();
}

void ClassicDataDisplay::getColours() { colours_ = GaugeColours::read(); }

// Makes the gauge on first use, so callers get a valid reference for any cell, while a direct look
// into gauges can still find null.
SpeedometerGauge &ClassicDataDisplay::gaugeAt(int i)
{
    auto &gauge = gauges[std::size_t(i)];
    if (!gauge)
        gauge = std::make_unique<SpeedometerGauge>();
    return *gauge;
}

void ClassicDataDisplay::resizeEvent(QResizeEvent *event)
{
    DataDisplayWindow::resizeEvent(event);
    arrangeControls();
}

// Runs on each resize and after a selection change. An early return leaves the later parts as they
// were: a window too small for the buttons or lamps still has its faces placed and coloured, but
// its gauges are not configured.
void ClassicDataDisplay::arrangeControls()
{
    const GaugeColours &c = colours_;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colourFromBgr(c.GaugeWindow, palette));
    setPalette(palette);
    setAutoFillBackground(true);
    setButtonBack(btnDataLog(), c.GaugeWindow);
    setButtonBack(btnActiveTest(), c.GaugeWindow);

    const DisplayLayout layout = currentLayout();
    if (!layout.cellsFit())
        return;
    for (int i = 0; i < kCells; ++i) {
        const ClassicGaugeFace &face = faces_[std::size_t(i)];
        face.picture->setGeometry(DisplayLayout::toPixels(layout.cell(i)));
        face.paint(c);
    }
    if (!placeButtonsAndLamps(layout))
        return;
    for (int k = 0; k < kLampRows; ++k) {
        lblRegister(k)->setForeColor(c.GaugeRegister);
        lblOnOff(k)->setForeColor(c.GaugeRegister);
    }
    for (int i = 0; i < kCells; ++i) {
        const GaugeInfo *entry = cellEntry(selections(), i);
        if (!entry)
            continue;
        const ClassicGaugeFace &face = faces_[std::size_t(i)];
        gaugeAt(i).configure(face.picture, face.needle, face.max, face.value, face.name, entry->minVal(), entry->maxVal(),
                             entry->warnVal(), entry->tickerNum(), entry->subTickerNum(),
                             std::int16_t(entry->decPointNum()), entry->vAlert());
    }
}

void ClassicDataDisplay::followSelection()
{
    // A cell given another parameter while the window is open: its name, scale and format,
    // and no reading or peak of the parameter it showed before.
    const std::vector<int> changed = cells::takeChanges(shownCells_, selections().gaugeSelection().data());
    for (const int i : changed) {
        const GaugeInfo *entry = cellEntry(selections(), i);
        faces_[std::size_t(i)].name->setText(entry ? entry->Name() : QString());
        SpeedometerGauge &gauge = gaugeAt(i);
        gauge.clearReading();
        gauge.resetPeak();
    }
    // The new scale and format reach a gauge only through configure in arrangeControls, so one
    // layout after the loop serves all the changed cells.
    if (!changed.empty())
        arrangeControls();
}

void ClassicDataDisplay::setDataDisplay()
{
    // Must precede the readings: clearing a changed cell after setValue would wipe the value just
    // delivered.
    followSelection();
    for (int i = 0; i < kCells; ++i) {
        const int index = catalogueIndex(selections().gaugeSelection()[std::size_t(i)]);
        // The gauge is null until a layout or a selection change has made it; a reading that comes
        // earlier is skipped.
        if (index >= 0 && gauges[std::size_t(i)])
            gauges[std::size_t(i)]->setValue(live().value(std::size_t(index)));
    }
    showLamps();
    askForSelection();
}

void ClassicDataDisplay::resetPeak(int index) { gaugeAt(index).resetPeak(); }
