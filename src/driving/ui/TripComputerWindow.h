#pragma once
#include "link/ChainControl.h"
#include "link/LinkHandle.h"
#include "link/NoData.h"
#include "driving/DrivingStates.h"
#include "driving/TripComputer.h"
#include "driving/ui/EconBar.h"
#include "params/UserPreferences.h"

#include <QWidget>
#include <array>

class AutoSizeLabel;
class ChainControl;
class LiveValues;
class QGroupBox;
class QLabel;
class QPushButton;

// The trip computer: distance, fuel and economy from the trip stream, the
// current economy also as a bar. Borderless; Esc or a mouse press closes it.
// The totals are kept in the settings store from one run to the next. While no data comes
// it says so, counts nothing and shows no current economy.
class TripComputerWindow : public QWidget, public TripView, public NoDataView {
    Q_OBJECT
public:
    // Commands go to `link`, or to the main window's link when none is given; the readings
    // come from `live` (without it the window has values of its own, nothing read). The
    // figures follow `prefs`' speed unit; the titles take the one in force as the window opens.
    explicit TripComputerWindow(QWidget *owner = nullptr, ChainControl *link = nullptr, const LiveValues *live = nullptr,
                                const UserPreferences &prefs = UserPreferences::defaults());
    ~TripComputerWindow() override;

    void setTripDisplay() override;
    void showNoData(nodata::Cause cause) override;

    const driving::TripComputer &trip() const { return trip_; }
    const EconBar &econBar() const { return econBar_; }
    QGroupBox *distanceBox() const { return frames_[0]; }
    QGroupBox *fuelBox() const { return frames_[1]; }
    QGroupBox *tripEconomyBox() const { return frames_[2]; }
    QGroupBox *currentEconomyBox() const { return frames_[3]; }
    QLabel *lblDistance() const { return values_[0]; }
    QLabel *lblFuel() const { return values_[1]; }
    QLabel *lblTripEcon() const { return values_[2]; }
    QLabel *lblCurEcon() const { return values_[3]; }
    QPushButton *btnReset() const { return btnReset_; }
    BarBox *barContainer() const { return barContainer_; }
    BarBox *barFill() const { return barFill_; }
    BarLine *gridLine(int k) const { return gridLines_[std::size_t(k)]; }
    AutoSizeLabel *scaleLabel(int k) const { return scaleLabels_[std::size_t(k)]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadSettings();
    void arrangeControls();
    void reset();
    void setCaptions();
    void showFigures(const driving::TripComputer::Figures &figures);
    void setupBar();

    driving::TripComputer trip_;
    EconBar econBar_;
    std::array<QGroupBox *, 4> frames_{};
    std::array<QLabel *, 4> values_{};
    QPushButton *btnReset_ = nullptr;
    BarBox *barContainer_ = nullptr;
    BarBox *barFill_ = nullptr;
    BarLine *barEdge_ = nullptr;
    std::array<BarLine *, 4> gridLines_{};
    std::array<AutoSizeLabel *, 4> scaleLabels_{};
    LinkHandle<ChainControl> link_;
    const LiveValues *live_;
    const UserPreferences &prefs_;
    bool unloaded_ = false;
    nodata::Cause noData_ = nodata::Cause::None;
    std::uint32_t lastSave_ = 0;
};
