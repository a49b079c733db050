/*
 * Shows the selected parameters as arc gauges in a grid of cells, on top of a base window that
 * supplies the lamps, buttons and selections. The constructor builds the widgets, then starts the
 * drawing session and configures the gauges; create() hands the window out only if that worked.
 * Each display pass first sets up the cells whose selection changed, then feeds the readings, so a
 * new value never lands on an old scale. A resize places the cells before redrawing their faces.
 */
#include "display/ui/ModernDataDisplay.h"

#include "common/ProgramTitle.h"
#include "params/Catalogue.h"
#include "params/SharedData.h"
#include "display/SelectionChanges.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/PictureBox.h"
#include "display/ui/ReadingLabel.h"
#include "params/CatalogueRows.h"
#include "platform/MessageBox.h"
#include "display/ui/WidgetColours.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The gauge face takes 0xAARRGGBB, so its black needs the FF to be opaque; the colours below are
// BGR without alpha.
constexpr std::uint32_t kFaceBlack = 0xFF000000;
constexpr std::int32_t kButtonGrey = 0x404040;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0x000000;



} // namespace

// `prefs` is kept by reference and read again whenever a cell is set up, so it must outlive the
// window.
ModernDataDisplay::ModernDataDisplay(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                                     const GaugeSelections *selections, const UserPreferences &prefs)
    : DataDisplayWindow(owner, link, live, stream, selections), prefs_(prefs)
{
    setObjectName(QStringLiteral("ModernDataDisplay"));
    setColours(this, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
    setAutoFillBackground(true);
    for (int i = 0; i < kCells; ++i) {
        auto *pic = new QWidget(this);
        setColours(pic, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
        pic->setAutoFillBackground(true);
        auto *value = new ReadingLabel(QString(), pic); // no number until the unit sends one
        setColours(value, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
        value->setAlignment(Qt::AlignCenter);
        QFont font(QStringLiteral("Arial Narrow"));
        font.setBold(true);
        value->setFont(font);
        picGauge_[std::size_t(i)] = pic;
        lblValue_[std::size_t(i)] = value;
    }
    for (int k = 0; k < kLampRows; ++k) {
        lblOnOff(k)->setBackColor(kBlack);
        lblOnOff(k)->setForeColor(kWhite);
        lblRegister(k)->setForeColor(kWhite);
    }
    // White text: the platform's dark button text would vanish on the dark grey.
    for (QPushButton *button : {btnDataLog(), btnActiveTest()}) {
        setColours(button, QPalette::Button, colourFromBgr(kButtonGrey), QPalette::ButtonText, Qt::white);
    }
    loaded_ = loadSettings();
}

ModernDataDisplay::~ModernDataDisplay() = default;

QWidget *ModernDataDisplay::create(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                                  const GaugeSelections *selections, const UserPreferences &prefs)
{
    auto *window = new ModernDataDisplay(owner, link, live, stream, selections, prefs);
    if (window->loaded_)
        return window;
    // Deleting a widget sends no close event, so the unload is run explicitly first.
    window->unloadUnopened();
    delete window;
    return nullptr;
}

bool ModernDataDisplay::loadSettings()
{
    // The session comes first because gauges draw only while one is running. On failure no cell is
    // set up and the gauge pointers stay null.
    if (!session_.start()) {
        msgbox::show(QString::fromLatin1(DrawingSession::kStartFailedText), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return false;
    }
    for (int i = 0; i < kCells; ++i)
        setUpCell(i);
    loadLamps();
    setCaptions();
    return true;
}

void ModernDataDisplay::setUpCell(int i)
{
    const SharedData &data = shared();
    const std::uint8_t cell = selections().gaugeSelection()[std::size_t(i)];
    shownCells_[std::size_t(i)] = cell;
    const int index = catalogueIndex(cell);
    auto &gauge = gauges[std::size_t(i)];
    if (index < 0) {
        if (gauge)
            gauge->clearReading();
        return;
    }
    const GaugeInfo &entry = data.catalogue()[std::size_t(index)];
    // Made when the cell first gets a parameter and reused afterwards, so a cell that never had
    // one holds null and callers must check.
    if (!gauge)
        gauge = std::make_unique<ModernGauge>();
    // This sets name, scale and format and ends any alert state, but paints no face: the caller
    // redraws it, or the first layout does.
    gauge->configure(picGauge_[std::size_t(i)], lblValue_[std::size_t(i)], entry.Name(), entry.minVal(),
                     entry.maxVal(), entry.warnVal(), gaugeDecimals(index, entry, prefs_), entry.vAlert());
}

void ModernDataDisplay::resizeEvent(QResizeEvent *event)
{
    DataDisplayWindow::resizeEvent(event);
    if (loaded_)
        arrangeControls();
}

void ModernDataDisplay::arrangeControls()
{
    const DisplayLayout layout = currentLayout();
    if (!layout.cellsFit())
        return;
    // The cells get their size before the redraw below, as each gauge measures its face from its
    // cell widget.
    for (int i = 0; i < kCells; ++i) {
        picGauge_[std::size_t(i)]->setGeometry(DisplayLayout::toPixels(layout.cell(i)));
    }
    if (!placeButtonsAndLamps(layout))
        return;
    // The gauges keep their drawn faces, so a paint request needs no redraw; a new size does,
    // in the look each is in (red while in alert).
    for (auto &gauge : gauges)
        if (gauge)
            gauge->redrawFace(kFaceBlack);
}

void ModernDataDisplay::setDataDisplay()
{
    const GaugeSelections &data = selections();
    // A cell given another parameter while the window is open: its name, scale and format,
    // and no reading of the parameter it showed before.
    for (const int i : cells::takeChanges(shownCells_, data.gaugeSelection().data())) {
        // Must come before setUpCell(): configure() carries a held reading over to the new scale,
        // so 3000 from the old parameter would show as a full arc on a scale of 0 to 120.
        if (auto &gauge = gauges[std::size_t(i)])
            gauge->clearReading();
        setUpCell(i);
        // Looked up again because setUpCell() may just have created the gauge.
        if (auto &gauge = gauges[std::size_t(i)])
            gauge->redrawFace(kFaceBlack);
    }
    for (int i = 0; i < kCells; ++i) {
        const int index = catalogueIndex(data.gaugeSelection()[std::size_t(i)]);
        // A NaN value empties the gauge's text and arc and ends its alert.
        if (index >= 0 && gauges[std::size_t(i)])
            gauges[std::size_t(i)]->setValue(live().value(std::size_t(index)));
    }
    showLamps();
    askForSelection();
}

void ModernDataDisplay::unloading()
{
    // No gauge draws after this.
    session_.shutdown();
}
