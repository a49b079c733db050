#pragma once
#include "display/DrawingSession.h"
#include "display/ui/ModernGauge.h"
#include "units/ui/HicasClassicDisplay.h"

#include <array>
#include <memory>

class QLabel;

// The HICAS live data in the anti-aliased design: the classic window's wheel,
// lamps and buttons on black, with arc gauges in place of the needle gauges. It
// owns a drawing session from load to unload; when that does not start the user
// is told and the window does not open.
class HicasModernDisplay : public HicasDisplayWindow {
    Q_OBJECT
public:
    ~HicasModernDisplay() override;
    // What the window list opens: nullptr when the drawing could not start (the
    // message has been shown).
    // `units` for tests; without it the main window's functions are used.
    static HicasModernDisplay *make(QWidget *owner, UnitFunctions *units);

    void setDataDisplay() override;

    QWidget *gaugePicture(int i) const override { return pic_.at(std::size_t(i)); }
    QLabel *lblValue(int i) const { return value_.at(std::size_t(i)); }
    const ModernGauge *gauge(int i) const { return gauges.at(std::size_t(i)).get(); }
    bool drawingStarted() const { return session_.isRunning(); }

protected:
    HicasModernDisplay(QWidget *owner, UnitFunctions *units);
    void resizeEvent(QResizeEvent *event) override;
    void unloading() override;

private:
    bool loadSettings();
    void arrangeControls();

    std::array<QWidget *, kGauges> pic_{};
    std::array<QLabel *, kGauges> value_{};
    std::array<std::unique_ptr<ModernGauge>, kGauges> gauges;
    DrawingSession session_;
    bool loaded_ = false;
};
