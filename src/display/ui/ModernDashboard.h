#pragma once
#include "display/DashAlerts.h"
#include "display/DrawingSession.h"
#include "display/ui/ModernGauge.h"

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
class QLabel;

// The dashboard in the anti-aliased look: the classic dashboard's two gauges, alert areas,
// alerts and closing, drawn with two arc gauges on a black window.
class ModernDashboard : public QWidget, public DashDisplay {
    Q_OBJECT
public:
    // `live`: the values the stream that feeds the window decodes, `stream`: what it asked for, `selections`: the saved ones
    // (none in tests of the window alone; without `live` the window has values of its own,
    // nothing read).
    explicit ModernDashboard(QWidget *owner = nullptr, ChainExchange *link = nullptr, LiveValues *live = nullptr,
                   const StreamSelection *stream = nullptr, const GaugeSelections *selections = nullptr);
    ~ModernDashboard() override;

    // The window, or nullptr when its drawing session would not start: the failure has been
    // reported and the window is gone, so the opening chain goes back to idle itself.
    static QWidget *create(QWidget *owner, ChainExchange *link = nullptr, LiveValues *live = nullptr,
                           const StreamSelection *stream = nullptr, const GaugeSelections *selections = nullptr);

    void setDashDisplay() override;

    // False when the drawing session failed to start: no gauge is set up, no limit read.
    bool loaded() const { return loaded_; }
    QWidget *picGauge(int i) const { return pics_[i]; }
    QLabel *lblValue(int i) const { return values_[i]; }
    AutoSizeLabel *lblAlert(int i) const { return alertLabels_[i]; }
    FilledShape *sqAlert(int i) const { return alertAreas_[i]; }
    const ModernGauge &gauge(int i) const { return gauges_[i]; }
    dash::Limits limits() const { return limits_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpGauge(int i);
    void loadSettings();
    void arrangeControls();
    void shutDown(bool sendStop);
    void setCaptions();
    void alert(dash::Alert which, float value, std::int16_t limit, int area);

    DrawingSession session_;
    std::array<QWidget *, 2> pics_{};
    std::array<QLabel *, 2> values_{};
    std::array<AutoSizeLabel *, 2> alertLabels_{};
    std::array<FilledShape *, 2> alertAreas_{};
    std::array<ModernGauge, 2> gauges_;
    // The selection the gauges were set up for.
    std::array<std::uint8_t, 2> shownCells_{};
    dash::Limits limits_;
    bool loaded_ = false;
    LinkHandle<ChainExchange> link_;
    LiveValues *live_;
    const StreamSelection *stream_;
    const GaugeSelections &selections_;
    bool unloaded_ = false;
};
