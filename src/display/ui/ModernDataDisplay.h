#pragma once
#include "display/DrawingSession.h"
#include "display/ui/DataDisplayWindow.h"
#include "display/ui/ModernGauge.h"
#include "params/UserPreferences.h"

#include <array>
#include <memory>

class QLabel;

// The anti-aliased data display: the cells, lamps and buttons of ClassicDataDisplay on black, each cell
// an arc gauge. It owns a drawing session from load to unload; when the session does not
// start the window tells the user and does not stay open.
class ModernDataDisplay : public DataDisplayWindow {
    Q_OBJECT
public:
    ~ModernDataDisplay() override;
    // What the window list opens: nullptr when the window could not start (the message was
    // shown and the unload has run). The gauges take their built-in decimals under `prefs`.
    static QWidget *create(QWidget *owner, ChainExchange *link = nullptr, LiveValues *live = nullptr,
                           const StreamSelection *stream = nullptr, const GaugeSelections *selections = nullptr,
                           const UserPreferences &prefs = UserPreferences::defaults());

    void setDataDisplay() override;

    QWidget *picGauge(int i) const { return picGauge_.at(std::size_t(i)); }
    QLabel *lblValue(int i) const { return lblValue_.at(std::size_t(i)); }
    const ModernGauge *gauge(int i) const { return gauges.at(std::size_t(i)).get(); }
    bool drawingStarted() const { return session_.isRunning(); }

protected:
    ModernDataDisplay(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                      const GaugeSelections *selections, const UserPreferences &prefs);
    void resizeEvent(QResizeEvent *event) override;
    void unloading() override;

private:
    // False when the drawing session did not start; nothing else of the load ran then.
    bool loadSettings();
    void arrangeControls();
    // Cell i's gauge for the parameter the selection names now.
    void setUpCell(int i);

    std::array<QWidget *, kCells> picGauge_{};
    std::array<QLabel *, kCells> lblValue_{};
    std::array<std::unique_ptr<ModernGauge>, kCells> gauges;
    const UserPreferences &prefs_;
    DrawingSession session_;
    bool loaded_ = false;
    // The selection the gauges were set up for.
    std::array<std::uint8_t, kCells> shownCells_{};
};
