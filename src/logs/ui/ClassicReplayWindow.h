#pragma once
#include "display/GaugeColours.h"
#include "display/ui/SpeedometerGauge.h"
#include "logs/ui/ReplayWindow.h"
#include "display/ui/ClassicGaugeFace.h"

#include <array>
#include <memory>

class LineShape;
class PictureBox;

// Replays a data log on twelve classic needle gauges in the Display colours.
class ClassicReplayWindow : public ReplayWindow {
    Q_OBJECT
public:
    explicit ClassicReplayWindow(QWidget *owner = nullptr);
    ~ClassicReplayWindow() override;
    static QWidget *create(QWidget *owner) { return new ClassicReplayWindow(owner); }

    void getColours();
    void resetPeak(int index);

    const ClassicGaugeFace &face(int i) const { return faces_.at(std::size_t(i)); }
    const SpeedometerGauge *gauge(int i) const { return gauges.at(std::size_t(i)).get(); }
    const GaugeColours &colours() const { return colours_; }

protected:
    void resetGauge(int i) override;
    bool setupGauge(int g, const LogData &column) override;
    void showValue(int g, float value) override;
    void placeCell(int i, const QRect &pixels) override;
    void redrawGauges() override;
    void paintWindow() override;
    void paintLamps() override;
    std::int32_t lampResetColour() const override;

private:
    // What a dial was last set up with, so that a resize draws it again on the same scale.
    struct Scale {
        std::int32_t min = 0;
        std::int32_t max = 100;
        std::int32_t warn = 95;
        std::int32_t ticks = 10;
        std::int32_t subTicks = 5;
        std::int16_t decimals = 0;
        bool alert = false;
    };
    void setUp(int i, const Scale &scale);

    std::array<ClassicGaugeFace, kCells> faces_{};
    std::array<std::unique_ptr<SpeedometerGauge>, kCells> gauges;
    std::array<Scale, kCells> scales_{};
    GaugeColours colours_;
};
