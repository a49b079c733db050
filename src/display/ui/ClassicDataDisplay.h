#pragma once
#include "display/GaugeColours.h"
#include "display/ui/DataDisplayWindow.h"
#include "display/ui/SpeedometerGauge.h"
#include "display/ui/ClassicGaugeFace.h"

#include <array>
#include <memory>

class LineShape;
class PictureBox;

// The classic data display: twelve needle gauges in four columns and three rows, the switch
// lamps under them and the Data Logging and Active Test buttons. The main window's receive
// handler opens it and calls setDataDisplay after every decoded block.
class ClassicDataDisplay : public DataDisplayWindow {
    Q_OBJECT
public:
    explicit ClassicDataDisplay(QWidget *owner = nullptr, ChainExchange *link = nullptr, LiveValues *live = nullptr,
                                const StreamSelection *stream = nullptr, const GaugeSelections *selections = nullptr);
    ~ClassicDataDisplay() override;
    // What the window list opens.
    static QWidget *create(QWidget *owner, ChainExchange *link, LiveValues *live = nullptr,
                           const StreamSelection *stream = nullptr, const GaugeSelections *selections = nullptr)
    {
        return new ClassicDataDisplay(owner, link, live, stream, selections);
    }

    // Also takes a cell changed in the settings since the last call.
    void setDataDisplay() override;
    void getColours();

    const ClassicGaugeFace &face(int i) const { return faces_.at(std::size_t(i)); }
    const SpeedometerGauge *gauge(int i) const { return gauges.at(std::size_t(i)).get(); }
    const GaugeColours &colours() const { return colours_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadSettings();
    void arrangeControls();
    void resetPeak(int index);
    void followSelection();
    SpeedometerGauge &gaugeAt(int i);

    std::array<ClassicGaugeFace, kCells> faces_{};
    std::array<std::unique_ptr<SpeedometerGauge>, kCells> gauges;
    GaugeColours colours_;
    // The selection the gauges were set up for.
    std::array<std::uint8_t, kCells> shownCells_{};
};
