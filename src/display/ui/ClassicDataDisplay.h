#pragma once
#include "display/GaugeColours.h"
#include "display/ui/DataDisplayWindow.h"
#include "display/ui/SpeedometerGauge.h"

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
    explicit ClassicDataDisplay(QWidget *owner = nullptr, EcuLink *link = nullptr);
    ~ClassicDataDisplay() override;
    // What the window list opens.
    static QWidget *create(QWidget *owner, EcuLink *link) { return new ClassicDataDisplay(owner, link); }

    // Also takes a cell changed in the settings since the last call.
    void setDataDisplay() override;
    void getColours();

    PictureBox *picGauge(int i) const { return picGauge_.at(std::size_t(i)); }
    LineShape *Line1(int i) const { return Line1_.at(std::size_t(i)); }
    AutoSizeLabel *lblValue(int i) const { return lblValue_.at(std::size_t(i)); }
    AutoSizeLabel *lblMax(int i) const { return lblMax_.at(std::size_t(i)); }
    AutoSizeLabel *lblName(int i) const { return lblName_.at(std::size_t(i)); }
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

    std::array<PictureBox *, kCells> picGauge_{};
    std::array<LineShape *, kCells> Line1_{};
    std::array<AutoSizeLabel *, kCells> lblValue_{};
    std::array<AutoSizeLabel *, kCells> lblMax_{};
    std::array<AutoSizeLabel *, kCells> lblName_{};
    std::array<std::unique_ptr<SpeedometerGauge>, kCells> gauges;
    GaugeColours colours_;
    // The selection the gauges were set up for.
    std::array<std::uint8_t, kCells> shownCells_{};
};
