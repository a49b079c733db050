/*
 * Builds the steering wheel, lamps and buttons common to both HICAS windows and adds the needle
 * gauges of the classic one. A resize leads to arrangeControls, which measures the window, places
 * the pictures, configures the gauges on them and then lays out the lamps, buttons and wheel. Live
 * data takes a separate path: setDataDisplay passes hicasValues and hicasFlags on to the gauges,
 * wheel and lamps. Closing runs unload once, which closes the windows opened from here and
 * reconnects the link unless its state has changed meanwhile.
 */
#include "units/ui/HicasClassicDisplay.h"

#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/PlainLabel.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "units/HicasAirBagChains.h"
#include "units/UnitFrames.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {

// Client area the windows are designed for: 10215 by 7200 twips.
constexpr int kDesignWidth = 10215;
// Sets the initial size only; the layout works from the actual window size.
constexpr int kDesignHeight = 7200;

// Gauge i shows catalogue entry kEntry[i] with hicasValues[kValue[i]].
constexpr int kEntry[HicasDisplayWindow::kGauges] = {25, 6, 26, 27};
// Gauge order differs from value order: gauge 0, the steering angle, takes entry 25 and
// hicasValues[1], while gauge 1, the speed, takes entry 6 and hicasValues[0].
constexpr int kValue[HicasDisplayWindow::kGauges] = {1, 0, 2, 3};

// Lamp k shows hicasFlags[k + 1].
const texts::Text *const kLampOffText[HicasDisplayWindow::kLamps] = {
    &texts::HicasNeutralSignalOff, &texts::HicasStopLampOff, &texts::HicasClutchOff, &texts::HicasNeutralSwOff,
    &texts::HicasRpmBelow};
// Must match kLampOffText index for index, since one k picks from both.
const texts::Text *const kLampOnText[HicasDisplayWindow::kLamps] = {
    &texts::HicasNeutralSignalOn, &texts::HicasStopLampOn, &texts::HicasClutchOn, &texts::HicasNeutralSwOn,
    &texts::HicasRpmAbove};

// The direction line's designed colour.
constexpr std::int32_t kDirectionGreen = 0x00FF00;

void setRoleColour(QWidget *widget, QPalette::ColorRole role, std::int32_t bgr)
{
    // Changes one role in a copy of the current palette, so the widget's other colours survive.
    QPalette palette = widget->palette();
    palette.setColor(role, colourFromBgr(bgr, palette));
    widget->setPalette(palette);
}

void setFontPoints(QWidget *widget, int points)
{
    QFont font = widget->font();
    // Qt needs a pixel size above 0, and the division by 40 in placeLampsAndButtons can give 0 for
    // a very low lamp.
    font.setPixelSize(twips::fontPixelSize(std::max(points, 1)));
    widget->setFont(font);
}

} // namespace

// ---------------------------------------------------------------------------

HicasDisplayWindow::HicasDisplayWindow(QWidget *owner, UnitFunctions *units)
    : QWidget(owner, Qt::Window), units_(units)
{
    picSteeringWheel_ = new PictureBox(this);
    linLeft_ = picSteeringWheel_->addLine();
    linBottom_ = picSteeringWheel_->addLine();
    linRight_ = picSteeringWheel_->addLine();
    linDirection_ = picSteeringWheel_->addLine();
    linDirection_->setBorderColor(kDirectionGreen);
    shaWheelOut_ = new CircleShape(picSteeringWheel_);
    shaWheelIn_ = new CircleShape(picSteeringWheel_);

    for (int k = 0; k < kLamps; ++k) {
        auto *lamp = new PlainLabel(this);
        QFont font(QStringLiteral("Arial"));
        font.setBold(true);
        lamp->setFont(font);
        lamp->setAlignment(Qt::AlignCenter);
        lamp->setAutoFillBackground(true);
        lamps_[std::size_t(k)] = lamp;
        // Needs lamps_[k] stored first. It also replaces the initial 0 in lampBack_, which
        // showWheelAndLamps compares against.
        setLampBack(k, kLampOff);
    }
    for (QPushButton **button : {&btnActTest_, &btnDataLog_}) {
        *button = new QPushButton(this);
        (*button)->setFont(QFont(QStringLiteral("Arial")));
        (*button)->setFocusPolicy(Qt::TabFocus);
    }
    connect(btnActTest_, &QPushButton::clicked, this, &HicasDisplayWindow::showHicasActiveTest);
    connect(btnDataLog_, &QPushButton::clicked, this, &HicasDisplayWindow::showDataLog);
    setFocusPolicy(Qt::StrongFocus);
    // Qt delivers the resize event of a hidden window before showing it, so the first layout runs
    // after the derived constructor has built the gauge pictures.
    resize(twips::toPixels(kDesignWidth), twips::toPixels(kDesignHeight));
}

// Destroying the window without closing it does not run unload, so no reconnect follows.
HicasDisplayWindow::~HicasDisplayWindow() = default;

// Becomes null when the UnitFunctions object is destroyed, so callers test the result.
UnitFunctions *HicasDisplayWindow::units() const { return units_.data(); }

const UserPreferences &HicasDisplayWindow::prefs() const
{
    return units_ ? units_->preferences() : UserPreferences::defaults();
}

void HicasDisplayWindow::applyLanguage()
{
    setWindowTitle(langText(texts::HicasDisplayCaption));
    for (int k = 0; k < kLamps; ++k)
        lamps_[std::size_t(k)]->setText(langText(*kLampOffText[k]));
    btnActTest_->setText(langText(texts::HicasDisplayActiveTest));
    btnDataLog_->setText(langText(texts::HicasDisplayDataLogging));
}

// The size is the difference of the converted edges, not a converted width. If the edges land on
// pixels 170 and 341, the width is 171 and a neighbour starting at the same right edge begins at
// 341. An empty size is raised to one pixel.
void HicasDisplayWindow::placeTwips(QWidget *widget, double left, double top, double width, double height)
{
    const int x1 = twips::toPixels(left);
    const int y1 = twips::toPixels(top);
    const int x2 = twips::toPixels(left + width);
    const int y2 = twips::toPixels(top + height);
    widget->setGeometry(x1, y1, std::max(x2 - x1, 1), std::max(y2 - y1, 1));
}

HicasDisplayWindow::Measures HicasDisplayWindow::measures() const
{
    // Outer size, caption and borders included; before the window is mapped, its client size.
    const QRect outer = frameGeometry();
    const std::int32_t W = outer.width() * twips::kPerPixel;
    const std::int32_t H = outer.height() * twips::kPerPixel;
    // An outer size of 10215 by 7200 twips gives q = 2553.75 and t = 2400; q keeps its fraction, t
    // is rounded to a whole number.
    return Measures{W / 4.0, std::int32_t(std::lrint(H / 3.0))};
}

// A grid of four columns and three rows: the wheel fills the middle two columns of the upper two
// rows, gauges 0 and 1 stand on the left, 2 and 3 on the right. The bottom row is left for lamps
// and buttons.
void HicasDisplayWindow::placePictures(const Measures &m)
{
    const double q = m.q;
    const double t = m.t;
    placeTwips(picSteeringWheel_, q, 0, 2 * q, 2 * t);
    placeTwips(gaugePicture(0), 0, 0, q, t);
    placeTwips(gaugePicture(1), 0, t, q, t);
    placeTwips(gaugePicture(2), 3 * q, 0, q, t);
    placeTwips(gaugePicture(3), 3 * q, t, q, t);
}

// Call after placePictures, because the lamp height comes from the height gauge 0 has on screen.
void HicasDisplayWindow::placeLampsAndButtons(const Measures &m)
{
    const double q = m.q;
    // Whole-number division: a gauge height of 2400 twips gives h = 342. Below 1 the lamps and
    // buttons stay where they were.
    const std::int32_t h = gaugePicture(0)->height() * twips::kPerPixel / 7;
    if (h < 1)
        return;
    const double top = 2.0 * m.t;
    for (int k = 0; k < 4; ++k)
        placeTwips(lamps_[std::size_t(k)], k * q, top, q, h);
    // The reported height, in whole pixels, places the line below and sizes the fonts.
    const std::int32_t reported = lamps_[0]->height() * twips::kPerPixel;
    placeTwips(lamps_[4], 0, top + reported, 4 * q, h);
    // A reported height of 345 twips gives 8.
    const int points = reported / 40;
    for (QLabel *lamp : lamps_)
        setFontPoints(lamp, points);

    const double rpmTop = lamps_[4]->y() * twips::kPerPixel;
    const double rpmHeight = lamps_[4]->height() * twips::kPerPixel;
    // Half a column wide, so with left edges at 0.75 q and 2.75 q the buttons are centred on the
    // wheel picture's left and right edges. For q = 2553.75 the width is 2554 / 2 = 1277.
    const std::int32_t buttonWidth = std::int32_t(std::lrint(q)) / 2;
    placeTwips(btnDataLog_, 2.75 * q, rpmTop + 2 * rpmHeight, buttonWidth, h);
    placeTwips(btnActTest_, 0.75 * q, rpmTop + 2 * rpmHeight, buttonWidth, h);
    setFontPoints(btnDataLog_, points);
    setFontPoints(btnActTest_, points);
}

// Both windows call this last in their layout, when the wheel picture already has its new size.
void HicasDisplayWindow::setupWheel()
{
    wheel_.configure(picSteeringWheel_, linLeft_, linBottom_, linRight_, linDirection_, shaWheelIn_, shaWheelOut_);
}

void HicasDisplayWindow::setLampTextColour(std::int32_t bgr)
{
    for (QLabel *lamp : lamps_)
        setRoleColour(lamp, QPalette::WindowText, bgr);
}

void HicasDisplayWindow::setLampBack(int k, std::int32_t bgr)
{
    lampBack_[std::size_t(k)] = bgr;
    setRoleColour(lamps_[std::size_t(k)], QPalette::Window, bgr);
}

// Flag 0 is the wheel's direction, so the lamps start at flag 1: hicasFlags[1] set gives lamp 0
// its "on" text and the kLampOn background.
void HicasDisplayWindow::showWheelAndLamps()
{
    wheel_.setValueAngle(hicasValues[1]);
    wheel_.setValueDirection(hicasFlags[0]);
    for (int k = 0; k < kLamps; ++k) {
        const bool on = hicasFlags[std::size_t(k + 1)];
        lamps_[std::size_t(k)]->setText(langText(on ? *kLampOnText[k] : *kLampOffText[k]));
        const std::int32_t back = on ? kLampOn : kLampOff;
        // The palette is touched only when the lamp changes state, not on every frame.
        if (back != lampBack_[std::size_t(k)])
            setLampBack(k, back);
    }
}

// unload later closes the test window only if its parent is this window.
void HicasDisplayWindow::showHicasActiveTest() { feature::show(HicasAirBagChains::kHicasActiveTestWindow, this); }

// HicasLoggingWindow clears the flag again when it leaves the stream or is destroyed unclosed.
void HicasDisplayWindow::showDataLog()
{
    // The display stream feeds the logging window only once there is one.
    if (feature::show(HicasAirBagChains::kHicasLoggingWindow, this))
        if (UnitFunctions *u = units())
            u->runState().setHicasLogging(true);
}

void HicasDisplayWindow::unload()
{
    if (unloaded_)
        return;
    // Set before anything else, so that a further close event does no work.
    unloaded_ = true;
    unloading();
    UnitFunctions *u = units();
    // Taken before the child windows close, because their close handlers may reconnect and so
    // change the state compared below.
    const ReceiveState before = u ? u->link().state() : ReceiveState();
    // The windows opened from here close with it, through their own close handlers:
    // the log file is closed and the simulated drive's flag cleared.
    for (const QString &name : {HicasAirBagChains::kHicasLoggingWindow, HicasAirBagChains::kHicasActiveTestWindow})
        if (QWidget *w = feature::find(name); w && w->parentWidget() == this)
            w->close();
    // One reconnect: a logging window on its own stream has already run it.
    if (u && u->link().state() == before)
        u->reconnectHICAS();
}

void HicasDisplayWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    unload();
}

void HicasDisplayWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through close() so that closeEvent runs unload.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

HicasClassicDisplay::HicasClassicDisplay(QWidget *owner, UnitFunctions *units) : HicasDisplayWindow(owner, units)
{
    setObjectName(HicasAirBagChains::kHicasClassicDisplayWindow);
    // The faces must exist before loadSettings writes their name labels.
    for (int i = 0; i < kGauges; ++i) {
        faces_[std::size_t(i)] = ClassicGaugeFace::make(this);
    }
    loadSettings();
}

HicasClassicDisplay::~HicasClassicDisplay() = default;

// The base class lays out the gauges through this. It is pure virtual there, so the base
// constructor must not call it.
QWidget *HicasClassicDisplay::gaugePicture(int i) const { return faces_.at(std::size_t(i)).picture; }

// New colours show at the next arrangeControls, which applies them.
void HicasClassicDisplay::getColours() { colours_ = GaugeColours::read(); }

void HicasClassicDisplay::loadSettings()
{
    getColours();
    picSteeringWheel()->setAutoRedraw(true);
    applyLanguage();
    faces_[0].name->setText(langText(texts::HicasDisplaySteerAngle));
    // Replaced at each layout by the name with the speed unit.
    faces_[1].name->setText(langText(texts::HicasDisplaySpeed));
    faces_[2].name->setText(langText(texts::HicasDisplayHicasSol));
    faces_[3].name->setText(langText(texts::HicasDisplayPwrSteerSol));
}

void HicasClassicDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void HicasClassicDisplay::arrangeControls()
{
    const GaugeColours &c = colours_;
    const Measures m = measures();
    // Too small a window keeps its previous layout and colours.
    if (!m.fits())
        return;
    setRoleColour(this, QPalette::Window, c.GaugeWindow);
    setAutoFillBackground(true);
    for (QPushButton *button : {btnActTest(), btnDataLog()})
        setRoleColour(button, QPalette::Button, c.GaugeWindow);
    PictureBox *wheelPic = picSteeringWheel();
    wheelPic->setBackColor(c.GaugeBack);
    wheelPic->setForeColor(c.GaugeCircle);
    shaWheelOut()->setBorderColor(c.GaugeCircle);
    shaWheelIn()->setBorderColor(c.GaugeCircle);
    shaWheelIn()->setFill(true, c.GaugeCircle);
    for (LineShape *spoke : {linBottom(), linLeft(), linRight()})
        spoke->setBorderColor(c.GaugeCircle);

    // Comes before the gauges are configured on these pictures and before the lamps are sized from
    // gauge 0.
    placePictures(m);
    for (int i = 0; i < kGauges; ++i) {
        faces_[std::size_t(i)].paint(c);
    }
    // The speed's name follows the unit in force at every layout.
    faces_[1].name->setText(prefs().mph() ? QStringLiteral("Speed mph") : QStringLiteral("Speed kph"));
    for (int i = 0; i < kGauges; ++i) {
        const GaugeInfo &entry = shared().catalogue()[std::size_t(kEntry[i])];
        auto &gauge = gauges[std::size_t(i)];
        // Gauges are created at the first layout and reused afterwards, but configured afresh
        // every time.
        if (!gauge)
            gauge = std::make_unique<SpeedometerGauge>();
        const ClassicGaugeFace &face = faces_[std::size_t(i)];
        gauge->configure(face.picture, face.needle, face.max, face.value, face.name, entry.minVal(), entry.maxVal(), entry.warnVal(), entry.tickerNum(),
                         entry.subTickerNum(), std::int16_t(entry.decPointNum()), entry.vAlert());
    }
    placeLampsAndButtons(m);
    setLampTextColour(c.GaugeRegister);
    setupWheel();
}

// Before the first layout there are no gauges yet, so their values are skipped while the wheel and
// lamps are still updated.
void HicasClassicDisplay::setDataDisplay()
{
    for (int i = 0; i < kGauges; ++i)
        if (auto &gauge = gauges[std::size_t(i)])
            gauge->setValue(hicasValues[std::size_t(kValue[i])]);
    showWheelAndLamps();
}
