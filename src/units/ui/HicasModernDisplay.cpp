/*
 * Shows the HICAS live data with arc gauges on black, using the wheel, lamps, buttons and closing
 * steps of HicasDisplayWindow. Windows are built through make, which returns one only if the
 * drawing session started and the gauges were configured. After that, resizing moves the pictures
 * and redraws the faces, and setDataDisplay feeds in the decoded values. The session ends when the
 * window closes.
 */
#include "units/ui/HicasModernDisplay.h"

#include "common/ProgramTitle.h"
#include "params/Catalogue.h"
#include "params/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "params/CatalogueRows.h"
#include "platform/MessageBox.h"
#include "units/HicasAirBagChains.h"
#include "units/UnitFrames.h"
#include "display/ui/WidgetColours.h"

#include <QLabel>

namespace {

constexpr std::uint32_t kFaceBlack = 0xFF000000;
constexpr std::int32_t kBlack = 0x000000;
constexpr std::int32_t kWhite = 0xFFFFFF;

// The same mapping as in the classic window: gauge 1 takes entry 6 and hicasValues[0]. Keep the
// two pairs of tables in step.
constexpr int kEntry[HicasDisplayWindow::kGauges] = {25, 6, 26, 27};
constexpr int kValue[HicasDisplayWindow::kGauges] = {1, 0, 2, 3};

// A black face with white text, filled.
void setBlackFace(QWidget *widget)
{
    setColours(widget, QPalette::Window, Qt::black, QPalette::WindowText, Qt::white);
    // Without this Qt would not paint the Window colour of a child widget.
    widget->setAutoFillBackground(true);
}


} // namespace

// The wheel's colours are set once here, since arrangeControls does not touch colours other than
// the gauge faces.
HicasModernDisplay::HicasModernDisplay(QWidget *owner, UnitFunctions *units)
    : HicasDisplayWindow(owner, units)
{
    setObjectName(HicasAirBagChains::kHicasModernDisplayWindow);
    setBlackFace(this);
    for (int i = 0; i < kGauges; ++i) {
        auto *pic = new QWidget(this);
        setBlackFace(pic);
        auto *value = new PlainLabel(QString(), pic);
        setBlackFace(value);
        value->setAlignment(Qt::AlignCenter);
        QFont font(QStringLiteral("Arial Narrow"));
        font.setBold(true);
        value->setFont(font);
        pic_[std::size_t(i)] = pic;
        value_[std::size_t(i)] = value;
    }
    // The designed wheel: white on black, the direction line green.
    picSteeringWheel()->setBackColor(kBlack);
    picSteeringWheel()->setForeColor(kWhite);
    shaWheelOut()->setBorderColor(kWhite);
    shaWheelIn()->setBorderColor(kWhite);
    shaWheelIn()->setFill(true, kWhite);
    shaWheelOut()->setAntialiased(true);
    shaWheelIn()->setAntialiased(true);
    for (LineShape *spoke : {linBottom(), linLeft(), linRight()})
        spoke->setBorderColor(kWhite);
    // Comes last, because loadSettings configures the gauges on the pictures and labels made
    // above. The result tells make whether to keep the window.
    loaded_ = loadSettings();
}

HicasModernDisplay::~HicasModernDisplay() = default;

// A constructor cannot return a failure, so this checks loaded_ afterwards. A failed window is
// deleted without being closed, so unload and its reconnect do not run.
HicasModernDisplay *HicasModernDisplay::make(QWidget *owner, UnitFunctions *units)
{
    auto *window = new HicasModernDisplay(owner, units);
    if (window->loaded_)
        return window;
    // Nothing was streamed for it: the link stays where it was.
    delete window;
    return nullptr;
}

bool HicasModernDisplay::loadSettings()
{
    // The session must run before any gauge is created; on failure the gauges stay null.
    if (!session_.start()) {
        msgbox::show(QString::fromLatin1(DrawingSession::kStartFailedText), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return false;
    }
    const SharedData &data = shared();
    // The speed unit is read once here, so a later change of preference does not rename the gauge
    // in an open window.
    const QString names[kGauges] = {QStringLiteral("Steering Angle"),
                                    langText(prefs().mph() ? texts::HicasDisplaySpeedMph : texts::HicasDisplaySpeedKph),
                                    langText(texts::HicasDisplayHicasSol), langText(texts::HicasDisplayPwrSteerSol)};
    for (int i = 0; i < kGauges; ++i) {
        const GaugeInfo &entry = data.catalogue()[std::size_t(kEntry[i])];
        auto &gauge = gauges[std::size_t(i)];
        if (!gauge)
            gauge = std::make_unique<ModernGauge>();
        gauge->configure(pic_[std::size_t(i)], value_[std::size_t(i)], names[i], entry.minVal(), entry.maxVal(),
                         entry.warnVal(), gaugeDecimals(kEntry[i], entry, prefs()), entry.vAlert());
    }
    picSteeringWheel()->setAutoRedraw(true);
    applyLanguage();
    return true;
}

void HicasModernDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // loaded_ stays false until the gauges are configured, so no layout runs before that.
    if (loaded_)
        arrangeControls();
}

void HicasModernDisplay::arrangeControls()
{
    const Measures m = measures();
    if (!m.fits())
        return;
    // The pictures get their new size before the faces are redrawn on them, and gauge 0's height
    // then sets the lamp height.
    placePictures(m);
    // A gauge in alert keeps its red face, as its value label stays red.
    for (auto &gauge : gauges)
        if (gauge)
            gauge->redrawFace(kFaceBlack);
    placeLampsAndButtons(m);
    setupWheel();
}

// The gauges exist from loading on, so they take values even before the first layout.
void HicasModernDisplay::setDataDisplay()
{
    for (int i = 0; i < kGauges; ++i)
        if (auto &gauge = gauges[std::size_t(i)])
            gauge->setValue(hicasValues[std::size_t(kValue[i])]);
    showWheelAndLamps();
}

// The base class calls this from unload, before it closes the windows opened from here.
void HicasModernDisplay::unloading()
{
    // No gauge draws after this.
    session_.shutdown();
}
