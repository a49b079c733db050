#pragma once
#include "display/DashAlerts.h"
#include "display/GaugeColours.h"
#include "display/ui/SpeedometerGauge.h"

#include "link/ChainExchange.h"
#include "link/LinkHandle.h"
#include "params/LiveValues.h"
#include "params/GaugeSelections.h"
#include "params/StreamSelection.h"
#include "display/DashDisplay.h"

#include <QWidget>
#include <array>

class AutoSizeLabel;
class FilledShape;
class LineShape;
class PictureBox;

// The classic dashboard: two large needle gauges side by side over an RPM and a speed alert
// area, borderless and maximised. Every decoded dashboard frame arrives in setDashDisplay;
// closing the window sends the link back to the idle stream.
class ClassicDashboard : public QWidget, public DashDisplay {
    Q_OBJECT
public:
    // `live`: the values the stream that feeds the window decodes, `stream`: what it asked for, `selections`: the saved ones
    // (none in tests of the window alone; without `live` the window has values of its own,
    // nothing read).
    explicit ClassicDashboard(QWidget *owner = nullptr, ChainExchange *link = nullptr, LiveValues *live = nullptr,
                   const StreamSelection *stream = nullptr, const GaugeSelections *selections = nullptr);

    void setDashDisplay() override;
    void getColours();

    PictureBox *picGauge(int i) const { return pics_[i]; }
    LineShape *needle(int i) const { return needles_[i]; }
    AutoSizeLabel *lblName(int i) const { return names_[i]; }
    AutoSizeLabel *lblMax(int i) const { return peaks_[i]; }
    AutoSizeLabel *lblValue(int i) const { return values_[i]; }
    AutoSizeLabel *lblAlert(int i) const { return alertLabels_[i]; }
    FilledShape *sqAlert(int i) const { return alertAreas_[i]; }
    const SpeedometerGauge &gauge(int i) const { return gauges_[i]; }
    dash::Limits limits() const { return limits_; }
    const GaugeColours &colours() const { return colours_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadSettings();
    void arrangeControls();
    void shutDown();
    void setCaptions();
    void alert(dash::Alert which, float value, std::int16_t limit, int area);

    std::array<PictureBox *, 2> pics_{};
    std::array<LineShape *, 2> needles_{};
    std::array<AutoSizeLabel *, 2> names_{};
    std::array<AutoSizeLabel *, 2> peaks_{};
    std::array<AutoSizeLabel *, 2> values_{};
    std::array<AutoSizeLabel *, 2> alertLabels_{};
    std::array<FilledShape *, 2> alertAreas_{};
    std::array<SpeedometerGauge, 2> gauges_{};
    // The selection the gauges were set up for.
    std::array<std::uint8_t, 2> shownCells_{};
    GaugeColours colours_;
    dash::Limits limits_;
    LinkHandle<ChainExchange> link_;
    LiveValues *live_;
    const StreamSelection *stream_;
    const GaugeSelections &selections_;
    bool unloaded_ = false;
};
