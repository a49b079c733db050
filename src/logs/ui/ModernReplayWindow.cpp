/*
 * Drives a set of arc gauges from log columns and readings, on a window coloured black. The
 * constructor builds a picture and a value label for each cell, darkens the inherited controls and
 * then starts the drawing session, and create() hands out the window only if that succeeded. One
 * cell index ties together the picture, the label and the gauge, which is made on first use.
 * Configuring a gauge sets its widgets, scale and warning level, and a separate call draws it.
 */
#include "logs/ui/ModernReplayWindow.h"

#include "platform/Convert.h"
#include "common/ProgramTitle.h"
#include "common/ui/PlainLabel.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/PictureBox.h"
#include "platform/MessageBox.h"
#include "display/ui/WidgetColours.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

constexpr std::uint32_t kFaceBlack = 0xFF000000;
// All three bytes are equal, so the byte order colourFromBgr expects makes no difference here.
constexpr std::int32_t kButtonGrey = 0x404040;
constexpr std::int32_t kWhite = 0xFFFFFF;


QString neutralName(int i) { return QStringLiteral("Gauge") + QString::number(i + 1); }

} // namespace

ModernReplayWindow::ModernReplayWindow(QWidget *owner) : ReplayWindow(owner, true)
{
    setObjectName(QStringLiteral("ModernReplayWindow"));
    setColours(this, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
    setAutoFillBackground(true);
    for (int i = 0; i < kCells; ++i) {
        auto *pic = new QWidget(this);
        setColours(pic, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
        pic->setAutoFillBackground(true);
        auto *value = new PlainLabel(QString(), pic); // no number until a record shows one
        setColours(value, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
        value->setAlignment(Qt::AlignCenter);
        QFont font(QStringLiteral("Arial Narrow"));
        font.setBold(true);
        value->setFont(font);
        // The inherited controls were created first, so a new sibling would lie over them; this
        // puts the picture beneath.
        pic->lower();
        picGauge_[std::size_t(i)] = pic;
        lblValue_[std::size_t(i)] = value;
    }
    for (QGroupBox *frame : {fraPosition(), fraSpeed()})
        setColours(frame, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
    // White text: the platform's dark button text would vanish on the dark grey.
    for (QPushButton *button : {btnPlay(), btnStop(), btnBrowse()}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, colourFromBgr(kButtonGrey));
        palette.setColor(QPalette::ButtonText, Qt::white);
        // Must follow the ButtonText call above, which sets that colour for the disabled state as
        // well.
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
        button->setPalette(palette);
    }
    for (int i = 0; i < kLampPairs; ++i) {
        lblOnOff(i)->setBackColor(0);
        lblOnOff(i)->setForeColor(kWhite);
        lblRegister(i)->setForeColor(kWhite);
    }
    // Runs last because the gauges are configured with the pictures and labels made above.
    loaded_ = loadSettings();
}

ModernReplayWindow::~ModernReplayWindow() = default;

// A constructor cannot return a failure, so loaded_ carries it here and the half-built window is
// deleted.
QWidget *ModernReplayWindow::create(QWidget *owner)
{
    auto *window = new ModernReplayWindow(owner);
    if (window->loaded_)
        return window;
    delete window;
    return nullptr;
}

bool ModernReplayWindow::loadSettings()
{
    if (!session_.start()) {
        msgbox::show(QString::fromLatin1(DrawingSession::kStartFailedText), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return false;
    }
    for (int i = 0; i < kCells; ++i)
        setUpNeutral(i);
    finishLoad();
    return true;
}

// Makes the gauge on first use and keeps it, so later calls reach the same object with its
// reading.
ModernGauge &ModernReplayWindow::gaugeAt(int i)
{
    auto &gauge = gauges[std::size_t(i)];
    if (!gauge)
        gauge = std::make_unique<ModernGauge>();
    return *gauge;
}

// An unassigned cell, index 0 being "Gauge1", has a scale of 0 to 100, warns at 90, and shows no
// decimals or alert.
void ModernReplayWindow::setUpNeutral(int i)
{
    gaugeAt(i).configure(picGauge_[std::size_t(i)], lblValue_[std::size_t(i)], neutralName(i), 0, 100, 90, 0, false);
}

void ModernReplayWindow::resetGauge(int i)
{
    ModernGauge &gauge = gaugeAt(i);
    gauge.clearReading();
    setUpNeutral(i);
    gauge.drawGauge(kFaceBlack);
}

// Returns false before touching the gauge if the column gives no range or its decimals do not fit
// a byte; unchecked, 256 would be narrowed to 0.
bool ModernReplayWindow::setupGauge(int g, const LogData &column)
{
    const auto range = logs::gaugeRange(column);
    const std::int32_t decimals = column.decPointNum();
    if (!range || decimals < 0 || decimals > 255)
        return false;
    ModernGauge &gauge = gaugeAt(g);
    gauge.configure(picGauge_[std::size_t(g)], lblValue_[std::size_t(g)], column.Name(), range->first, range->second,
                    column.Warn(), std::uint8_t(decimals), column.vAlert());
    gauge.drawGauge(kFaceBlack);
    return true;
}

void ModernReplayWindow::showValue(int g, float value) { gaugeAt(g).setValue(value); }

void ModernReplayWindow::placeCell(int i, const QRect &pixels) { picGauge_[std::size_t(i)]->setGeometry(pixels); }

void ModernReplayWindow::redrawGauges()
{
    // The gauges keep their scales, readings and alert look; only the new size is drawn.
    for (int i = 0; i < kCells; ++i)
        gaugeAt(i).redrawFace(kFaceBlack);
}

void ModernReplayWindow::unloading()
{
    // No gauge draws after this.
    session_.shutdown();
}

