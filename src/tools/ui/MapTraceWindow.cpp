/*
 * Reads two 16-value scales and a 256-byte map from the ECU, then marks the cell that fits the
 * engine's speed and throttle. mapPhase_ leads the way: startForm fixes the addresses, setAddress
 * opens a block, sendComm asks for one byte, and getMap files it and stops the stream, until
 * sendComm finds the block finished and raises the phase. Phases 0, 1 and 2 read RPM scale, TP
 * scale and map; phase 3 hands over to iniMapTrace and getTraceData. curAdr_ and cellIdx_ advance
 * in different methods and must stay in step, one accepted byte per address.
 */
#include "tools/ui/MapTraceWindow.h"

#include "platform/Convert.h"
#include "common/ProgramTitle.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/WideBandReadings.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "tools/MemoryReadChain.h"
#include "link/ProvenFrame.h"
#include "tools/ui/MapPresetsDialog.h"
#include "common/ui/DialogPlacement.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace mapgrid;
using mappresets::Field;

namespace {


// Cells sit a pixel apart so the frame's background draws the grid lines.
constexpr int kCellW = 44;
constexpr int kCellH = 20;
constexpr int kGridLeft = 44;
constexpr int kGridTop = 42;
constexpr int kSideW = 120;

// Indexed by firstBad in startForm, so the order must be that of mappresets::Field.
constexpr std::array<texts::Text, mappresets::kFieldCount> kInvalid{
    texts::MapTDataBadRPMmsb, texts::MapTDataBadRPMlsb, texts::MapTDataBadTPmsb,
    texts::MapTDataBadMap,    texts::MapTDataBadTPScale, texts::MapTDataBadRPMScale};

QColor toColor(const Rgb &c) { return QColor(c.red, c.green, c.blue); }

// Gives the frame a layout of its own, so the label fills it and follows its size; the frame must
// not have a layout yet.
QLabel *valueLabel(QGroupBox *frame)
{
    auto *column = new QVBoxLayout(frame);
    auto *label = new PlainLabel(frame);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(14);
    font.setBold(true);
    label->setFont(font);
    column->addWidget(label);
    return label;
}

} // namespace

// Without a `live` the window makes its own LiveValues as a child, so getTraceData can write the
// speed without a null test.
MapTraceWindow::MapTraceWindow(QWidget *owner, ChainExchange *link, LiveValues *live, const WideBandReadings *wideBand,
                               std::function<bool()> wideBandInUse)
    : QWidget(owner, Qt::Window), link_(link), live_(live ? live : new LiveValues(this)), wideBand_(wideBand),
      wideBandInUse_(std::move(wideBandInUse))
{
    fraMap_ = new QGroupBox(this);
    // Seventeen columns and rows: one for the scale values and sixteen for the map. The frame
    // comes to 44 + 17 * 44 + 8 = 800 by 42 + 17 * 20 + 8 = 390 pixels.
    const int mapW = kGridLeft + 17 * kCellW + 8;
    const int mapH = kGridTop + 17 * kCellH + 8;
    fraMap_->setGeometry(8, 8, mapW, mapH);

    // A darker back behind the cells draws the grid lines in the one-pixel gaps.
    auto *gridBack = new QWidget(fraMap_);
    // One pixel more than the cells on the left and top, so the outer border shows as well. It is
    // created before the cells because later siblings are stacked above earlier ones.
    gridBack->setGeometry(kGridLeft - 1, kGridTop - 1, 17 * kCellW + 1, 17 * kCellH + 1);
    gridBack->setAutoFillBackground(true);
    QPalette backPalette = gridBack->palette();
    backPalette.setColor(QPalette::Window, palette().color(QPalette::Window).darker(130));
    gridBack->setPalette(backPalette);

    QFont cellFont = font();
    cellFont.setPointSize(8);
    const QColor window = palette().color(QPalette::Window);
    const QColor base = palette().color(QPalette::Base);
    for (int i = 0; i < kCells; ++i) {
        // Indices below kFirstTp run down column 0, those below kFirstMap run along row 0, and the
        // rest fill the map row by row. Index kFirstMap + 17 gives 17 / 16 + 1 = 2 and 17 % 16 + 1
        // = 2, so row 2, column 2.
        const int row = i < kFirstTp ? i : (i < kFirstMap ? 0 : (i - kFirstMap) / 16 + 1);
        const int column = i < kFirstTp ? 0 : (i < kFirstMap ? i - kFirstTp + 1 : (i - kFirstMap) % 16 + 1);
        auto *label = new PlainLabel(fraMap_);
        label->setGeometry(kGridLeft + column * kCellW, kGridTop + row * kCellH, kCellW - 1, kCellH - 1);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(cellFont);
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, i >= kFirstMap ? base : window);
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
        lblMapCell_[std::size_t(i)] = label;
    }
    axisTP_ = new PlainLabel(fraMap_);
    axisTP_->setAlignment(Qt::AlignCenter);
    axisTP_->setGeometry(kGridLeft + kCellW, kGridTop - 18, 16 * kCellW, 16);
    axisRPM_ = new PlainLabel(fraMap_);
    axisRPM_->setAlignment(Qt::AlignCenter);
    axisRPM_->setGeometry(4, kGridTop + kCellH, kGridLeft - 6, 16 * kCellH);
    QFont axisFont = axisRPM_->font();
    axisFont.setBold(true);
    axisRPM_->setFont(axisFont);
    axisTP_->setFont(axisFont);

    const int sideX = 8 + mapW + 8;
    fraRPM_ = new QGroupBox(this);
    fraRPM_->setGeometry(sideX, 8, kSideW, 64);
    lblRPM_ = valueLabel(fraRPM_);
    fraTP_ = new QGroupBox(this);
    fraTP_->setGeometry(sideX, 80, kSideW, 64);
    lblTP_ = valueLabel(fraTP_);
    fraWBo2_ = new QGroupBox(this);
    fraWBo2_->setGeometry(sideX, 152, kSideW, 64);
    lblWBo2_ = valueLabel(fraWBo2_);
    fraWBo2_->hide();
    btnClear_ = new QPushButton(this);
    btnClear_->setGeometry(sideX, 8 + mapH - 32, kSideW, 32);
    // Stays off until the whole map is read: clearTrace paints from map_, which holds zeros for
    // bytes not read yet.
    btnClear_->setEnabled(false);
    connect(btnClear_, &QPushButton::clicked, this, &MapTraceWindow::clearTrace);

    setFixedSize(sideX + kSideW + 8, 8 + mapH + 8);
    setCaptions();
}

void MapTraceWindow::setCaptions()
{
    setWindowTitle(langText(texts::MapTraceCaption));
    fraMap_->setTitle(langText(texts::MapTraceEngineMap));
    fraRPM_->setTitle(langText(texts::MapTraceRPM));
    axisRPM_->setText(langText(texts::MapTraceRPM));
    fraTP_->setTitle(langText(texts::MapTraceTP));
    axisTP_->setText(langText(texts::MapTraceTP));
    fraWBo2_->setTitle(langText(texts::MapTraceWBo2));
    btnClear_->setText(langText(texts::MapTraceClear));
}

// Can be null, so each use here tests it; without a link the window sends nothing.
ChainExchange *MapTraceWindow::link() const
{
    return link_.get();
}

void MapTraceWindow::requestAddresses(ReceiveState state)
{
    if (ChainExchange *l = link())
        sendAddressRequest(*l, state);
}

QColor MapTraceWindow::cellColour(int index) const
{
    return lblMapCell_.at(std::size_t(index))->palette().color(QPalette::Window);
}

void MapTraceWindow::paintCell(int index, const Rgb &colour)
{
    QLabel *label = lblMapCell_[std::size_t(index)];
    QPalette p = label->palette();
    p.setColor(QPalette::Window, toColor(colour));
    // Dark cells (the blue end of the map) take white digits to stay readable.
    const int luma = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
    p.setColor(QPalette::WindowText, luma < 100 ? Qt::white : Qt::black);
    label->setPalette(p);
}

// dismiss skips both callbacks, so neither startForm nor close() follows from it.
void MapTraceWindow::endUnitWork()
{
    if (presets_)
        presets_->dismiss();
}

void MapTraceWindow::openPresets()
{
    if (unloaded_ || unitwork::ended(this))
        return;
    // The dialog deletes itself on closing and the QPointer then turns null, so a later call
    // builds a new one from the values stored by then.
    if (!presets_)
        // Cancelled, the tracer has no addresses to read: its window goes, and the link back to rest.
        presets_ = new MapPresetsDialog(this, [this] { startForm(); }, [this] { close(); });
    presets_->show();
    // Centred on a tall tracer, its foot would fall below a small screen's edge.
    keepOnScreen(presets_);
    presets_->raise();
    presets_->activateWindow();
}

void MapTraceWindow::startForm()
{
    // started_ admits one reading per window. It is set only after the checks below have passed,
    // so a failed attempt can be repeated.
    if (unloaded_ || started_ || unitwork::ended(this))
        return;
    const mappresets::Check stored = mappresets::check(mappresets::stored(), false);
    if (!stored.addresses) {
        // Unreadable addresses would trace nothing: say which, and ask again.
        msgbox::show(langText(kInvalid[std::size_t(stored.firstBad)]), programTitle(), msgbox::Buttons::Ok,
                     msgbox::Icon::Exclamation);
        openPresets();
        return;
    }
    const auto command = mappresets::romCommand();
    if (!command) {
        msgbox::show(langText(texts::MapTraceBadRomComm), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        return;
    }
    ChainExchange *l = link();
    if (!l)
        return;
    started_ = true;
    // Kept for the whole run: the three blocks and the live trace take their addresses from this
    // copy, even if the stored ones change meanwhile.
    addresses_ = *stored.addresses;
    l->chain().setMemoryReadCommand(*command);
    lastCell_ = 0;
    mapPhase_ = 0;
    setAddress();
}

// Opens the block for the current phase. endAdr_ is the last address to read, not the one after
// it, hence + 15 for 16 bytes and + 255 for 256.
void MapTraceWindow::setAddress()
{
    switch (mapPhase_) {
    case 0:
        cellIdx_ = kFirstRpm;
        curAdr_ = addresses_[mappresets::RPMScale];
        endAdr_ = curAdr_ + 15;
        if (const auto command = mappresets::romCommand(); command && link())
            link()->chain().setMemoryReadCommand(*command);
        if (ChainExchange *l = link())
            l->chain().requestList().assign(2, 0);
        sendComm();
        break;
    case 1:
        cellIdx_ = kFirstTp;
        curAdr_ = addresses_[mappresets::TPScale];
        endAdr_ = curAdr_ + 15;
        sendComm();
        break;
    case 2:
        cellIdx_ = kFirstMap;
        curAdr_ = addresses_[mappresets::Map];
        endAdr_ = curAdr_ + 255;
        sendComm();
        break;
    case 3:
        if (ChainExchange *l = link())
            l->chain().requestList().assign(6, 0);
        // The map is complete from here on, so its colours can be restored.
        btnClear_->setEnabled(true);
        iniMapTrace();
        break;
    default:
        break;
    }
}

void MapTraceWindow::sendComm()
{
    // For a scale at address A, the requests cover A to A + 15; the next call finds A + 16 beyond
    // endAdr_, raises the phase and lets setAddress send the first request of the next block.
    if (curAdr_ > endAdr_) {
        ++mapPhase_;
        setAddress();
        return;
    }
    ChainExchange *l = link();
    if (!l)
        return;
    // High byte first: address 33059 goes out as 129 and 35, since 129 * 256 + 35 = 33059.
    l->chain().requestList() = {std::uint8_t(curAdr_ / 256), std::uint8_t(curAdr_ % 256)};
    ++curAdr_;
    l->chain().setListIndex(0);
    requestAddresses(maptrace::kReadStart);
}

void MapTraceWindow::getMap(const QByteArray &receivedBlock)
{
    const auto at = findFrame(receivedBlock, 1);
    // A block without a usable frame changes nothing and leaves the stream running. The phase test
    // also guards the array subscripts below, which are taken from cellIdx_.
    if (!at || !mapgrid::cellInPhase(mapPhase_, cellIdx_))
        return;
    // The data byte follows two header bytes.
    const std::uint8_t b = std::uint8_t(receivedBlock.at(*at + 2));
    QLabel *label = lblMapCell_[std::size_t(cellIdx_)];
    switch (mapPhase_) {
    case 0:
        // The scale byte counts steps of 50 rpm: 120 is stored and shown as 6000. The speed from
        // engineSpeed is matched against these values, so both must be in rpm.
        rpmScale_[std::size_t(cellIdx_ - kFirstRpm)] = b * 50;
        label->setText(QString::number(b * 50));
        break;
    case 1:
        tpScale_[std::size_t(cellIdx_ - kFirstTp)] = b;
        label->setText(QString::number(b));
        break;
    default:
        map_[std::size_t(cellIdx_ - kFirstMap)] = b;
        paintCell(cellIdx_, mapgrid::cellColour(b));
        label->setText(QString::number(b));
        break;
    }
    // Advanced before the stop is requested, because the step that follows may open the next block
    // and set cellIdx_ anew.
    ++cellIdx_;
    // The next address goes out only once the stream has really stopped.
    if (ChainExchange *l = link())
        l->stopStream(maptrace::kReadNext, memread::gridAfter(receivedBlock, *at, 1));
}

void MapTraceWindow::iniMapTrace()
{
    ChainExchange *l = link();
    if (!l)
        return;
    // The order here fixes the order of the data bytes in each frame: getTraceData reads speed
    // high, speed low, then throttle.
    l->chain().requestList() = mappresets::requestList({addresses_[mappresets::RPMmsb], addresses_[mappresets::RPMlsb],
                                                addresses_[mappresets::TPmsb]});
    l->chain().setListIndex(0);
    requestAddresses(maptrace::kTraceStart);
}

void MapTraceWindow::getTraceData(const QByteArray &receivedBlock)
{
    // The frame the stream reader proved, header first.
    if (!frames::isWholeFrame(receivedBlock, 3) || mapPhase_ != 3)
        return;
    const auto speed = engineSpeed(std::uint8_t(receivedBlock.at(2)), std::uint8_t(receivedBlock.at(3)));
    // Without a speed the whole frame is dropped: the labels, the marked cell and the ratio keep
    // their last state.
    if (!speed)
        return;
    const int throttle = std::uint8_t(receivedBlock.at(4));
    live_->setValue(0, float(*speed));
    lblRPM_->setText(QString::number(*speed));
    lblTP_->setText(QString::number(throttle));

    const int cell = traceCell(rpmScale_, tpScale_, *speed, throttle);
    // Index 0 is the grid's empty corner, so it can stand for no cell marked yet.
    if (lastCell_ == 0) {
        paintCell(cell, kCurrentColour);
        lastCell_ = cell;
    }
    // Moving from cell 40 to 41 paints 40 as visited and 41 as current. While the engine stays in
    // one cell nothing is repainted.
    if (cell != lastCell_) {
        paintCell(lastCell_, kVisitedColour);
        paintCell(cell, kCurrentColour);
        lastCell_ = cell;
    }

    // Asked again with each accepted frame, so the ratio appears or goes while the trace runs.
    if (wideBand_ && wideBandInUse_ && wideBandInUse_()) {
        fraWBo2_->show();
        const float afr = wideBand_->value(WideBandReadings::kRatio);
        QPalette p = lblWBo2_->palette();
        // Red from 14.7 upwards, green below it.
        p.setColor(QPalette::WindowText, afr >= 14.7f ? QColor(255, 0, 0) : QColor(0, 255, 0));
        lblWBo2_->setPalette(p);
        // While the controller reports a status, its last ratio is no reading for this cell.
        lblWBo2_->setText(wideBand_->current() ? convert::generalText(afr) : QStringLiteral("--.--"));
    } else {
        fraWBo2_->hide();
    }
}

void MapTraceWindow::CommError()
{
    msgbox::show(langText(texts::MapTraceCommError), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::None);
}

// Repaints the map from the bytes kept in map_, which removes the current and visited marks
// without reading the ECU again.
void MapTraceWindow::clearTrace()
{
    for (int i = kFirstMap; i < kCells; ++i)
        paintCell(i, mapgrid::cellColour(std::uint8_t(map_[std::size_t(i - kFirstMap)])));
}

void MapTraceWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloaded_)
        return;
    // From here on open() is false, and openPresets and startForm return at once, so a late call
    // cannot restart the reading.
    unloaded_ = true;
    // The dialog's closing would start the reading for a window that is gone.
    if (presets_)
        presets_->dismiss();
    // The link ends whatever runs: an address request completes first, no stop is taken
    // for an address byte. When it has ended this window's work already, closing sends nothing.
    if (ChainExchange *l = link(); l && !unitwork::ended(this))
        l->endChain();
}

void MapTraceWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
