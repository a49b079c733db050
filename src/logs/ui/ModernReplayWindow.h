#pragma once
#include "display/DrawingSession.h"
#include "display/ui/ModernGauge.h"
#include "logs/ui/ReplayWindow.h"

#include <array>
#include <memory>

class QLabel;

// Replays a data log on twelve anti-aliased arc gauges on black. It owns a drawing session
// from load to unload; when the session does not start the window tells the user and does
// not stay open.
class ModernReplayWindow : public ReplayWindow {
    Q_OBJECT
public:
    ~ModernReplayWindow() override;
    // nullptr when the window could not start (the message was shown).
    static QWidget *create(QWidget *owner);

    QWidget *picGauge(int i) const { return picGauge_.at(std::size_t(i)); }
    QLabel *lblValue(int i) const { return lblValue_.at(std::size_t(i)); }
    const ModernGauge *gauge(int i) const { return gauges.at(std::size_t(i)).get(); }
    bool drawingStarted() const { return session_.isRunning(); }

protected:
    explicit ModernReplayWindow(QWidget *owner);

    void resetGauge(int i) override;
    bool setupGauge(int g, const LogData &column) override;
    void showValue(int g, float value) override;
    void placeCell(int i, const QRect &pixels) override;
    void redrawGauges() override;
    std::int32_t lampResetColour() const override { return 0; }
    void unloading() override;

private:
    bool loadSettings();
    ModernGauge &gaugeAt(int i);
    void setUpNeutral(int i);

    std::array<QWidget *, kCells> picGauge_{};
    std::array<QLabel *, kCells> lblValue_{};
    std::array<std::unique_ptr<ModernGauge>, kCells> gauges;
    DrawingSession session_;
    bool loaded_ = false;
};
