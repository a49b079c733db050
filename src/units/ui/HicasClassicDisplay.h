#pragma once
#include "display/GaugeColours.h"
#include "display/ui/SpeedometerGauge.h"
#include "units/UnitFunctions.h"
#include "units/ui/SteeringWheel.h"
#include "display/LiveDisplay.h"
#include "display/ui/ClassicGaugeFace.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class AutoSizeLabel;
class LineShape;
class PictureBox;
class QLabel;
class QPushButton;

// What both HICAS display windows share: the steering wheel in the middle, four
// gauge places around it, the five switch lamps and the two buttons below, the
// Esc key and the HICAS reconnect on closing. They differ only in their gauges.
class HicasDisplayWindow : public QWidget, public LiveDisplay {
    Q_OBJECT
public:
    static constexpr int kGauges = 4;
    static constexpr int kLamps = 5;
    // Lamp background when the switch is off and when it is on.
    static constexpr std::int32_t kLampOff = 0x00FF00;
    static constexpr std::int32_t kLampOn = 0x0000FF;

    ~HicasDisplayWindow() override;

    PictureBox *picSteeringWheel() const { return picSteeringWheel_; }
    CircleShape *shaWheelOut() const { return shaWheelOut_; }
    CircleShape *shaWheelIn() const { return shaWheelIn_; }
    LineShape *linLeft() const { return linLeft_; }
    LineShape *linBottom() const { return linBottom_; }
    LineShape *linRight() const { return linRight_; }
    LineShape *linDirection() const { return linDirection_; }
    const SteeringWheel &wheel() const { return wheel_; }
    // Lamp k (0 to 4) shows switch flag k + 1.
    QLabel *lamp(int k) const { return lamps_.at(std::size_t(k)); }
    std::int32_t lampBack(int k) const { return lampBack_.at(std::size_t(k)); }
    QPushButton *btnActTest() const { return btnActTest_; }
    QPushButton *btnDataLog() const { return btnDataLog_; }
    // The picture box of gauge i (0 steering angle, 1 speed, 2 HICAS solenoid, 3 power steering).
    virtual QWidget *gaugePicture(int i) const = 0;

    void showHicasActiveTest();
    void showDataLog();

protected:
    // `units` for tests; without it the main window's functions are used.
    HicasDisplayWindow(QWidget *owner, UnitFunctions *units);

    // The layout measures: outer size in twips, a quarter of the width, a third of the height.
    struct Measures {
        double q = 0;
        std::int32_t t = 0;
        bool fits() const { return q >= 1 && t >= 1; }
    };
    Measures measures() const;
    // The wheel's picture and the four gauge pictures.
    void placePictures(const Measures &m);
    // Lamps and buttons under the gauges, sized from the height gauge 0 was given.
    void placeLampsAndButtons(const Measures &m);
    void setupWheel();
    // Steps 2 and 3 of the data update: the wheel, then the lamps.
    void showWheelAndLamps();
    void applyLanguage();

    // Places a widget in this window's twips, each edge rounded on its own so that
    // neighbouring pictures meet without a seam.
    static void placeTwips(QWidget *widget, double left, double top, double width, double height);

    // Lamp text colour (the classic window sets it from its colours).
    void setLampTextColour(std::int32_t bgr);
    void setLampBack(int k, std::int32_t bgr);

    // Called once when the window closes, before the reconnect.
    virtual void unloading() {}
    UnitFunctions *units() const;
    // The units' preferences; the defaults without them.
    const UserPreferences &prefs() const;

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void unload();

    PictureBox *picSteeringWheel_ = nullptr;
    CircleShape *shaWheelOut_ = nullptr;
    CircleShape *shaWheelIn_ = nullptr;
    LineShape *linLeft_ = nullptr;
    LineShape *linBottom_ = nullptr;
    LineShape *linRight_ = nullptr;
    LineShape *linDirection_ = nullptr;
    std::array<QLabel *, kLamps> lamps_{};
    std::array<std::int32_t, kLamps> lampBack_{};
    QPushButton *btnActTest_ = nullptr;
    QPushButton *btnDataLog_ = nullptr;
    SteeringWheel wheel_;
    QPointer<UnitFunctions> units_;
    bool unloaded_ = false;
};

// The HICAS live data in the classic gauge design: needle gauges for steering
// angle, speed and the two solenoids around the turning steering wheel. The
// HICAS display stream calls setDataDisplay after every decoded frame.
class HicasClassicDisplay : public HicasDisplayWindow {
    Q_OBJECT
public:
    explicit HicasClassicDisplay(QWidget *owner = nullptr, UnitFunctions *units = nullptr);
    ~HicasClassicDisplay() override;

    void setDataDisplay() override;
    void getColours();

    QWidget *gaugePicture(int i) const override;
    const ClassicGaugeFace &face(int i) const { return faces_.at(std::size_t(i)); }
    const SpeedometerGauge *gauge(int i) const { return gauges.at(std::size_t(i)).get(); }
    const GaugeColours &colours() const { return colours_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadSettings();
    void arrangeControls();

    std::array<ClassicGaugeFace, kGauges> faces_{};
    std::array<std::unique_ptr<SpeedometerGauge>, kGauges> gauges;
    GaugeColours colours_;
};
