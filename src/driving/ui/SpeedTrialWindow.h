#pragma once
#include "link/ChainControl.h"
#include "link/LinkHandle.h"
#include "link/NoData.h"
#include "driving/DrivingStates.h"
#include "driving/SpeedTrial.h"

#include <QWidget>
#include <array>

class ChainControl;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The speed trial: times the chosen acceleration runs from the speed stream.
// Armed exactly while Activate is disabled. The Speed box shows the speed streamed last,
// and nothing while no data comes.
class SpeedTrialWindow : public QWidget, public SpeedTrialView, public NoDataView {
    Q_OBJECT
public:
    // Commands go to `link`, or to the main window's link when none is given.
    explicit SpeedTrialWindow(QWidget *owner = nullptr, ChainControl *link = nullptr);

    void checkSpeed(const float &speed) override;
    void showNoData(nodata::Cause cause) override;

    bool armed() const;
    const driving::SpeedTrial &trial() const { return trial_; }
    QCheckBox *chcTime(int k) const { return chcTime_[std::size_t(k)]; }
    QLabel *lblTime(int k) const { return lblTime_[std::size_t(k)]; }
    QLabel *lblSpeed() const { return lblSpeed_; }
    QLabel *lblMsg() const { return lblMsg_; }
    QLineEdit *txtCustomSpeed() const { return txtCustomSpeed_; }
    QLineEdit *txtCustomStart() const { return txtCustomStart_; }
    QLineEdit *txtCustomStop() const { return txtCustomStop_; }
    QPushButton *btnStart() const { return btnStart_; }
    QPushButton *btnCancel() const { return btnCancel_; }
    QGroupBox *frame(int k) const { return frames_[std::size_t(k)]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void start();
    void cancel();
    void lockInputs(bool locked);
    void clearResults();
    void setCaptions();

    driving::SpeedTrial trial_;
    std::array<QGroupBox *, 3> frames_{};
    std::array<QCheckBox *, 5> chcTime_{};
    std::array<QLabel *, 5> lblTime_{};
    QLineEdit *txtCustomSpeed_ = nullptr;
    QLineEdit *txtCustomStart_ = nullptr;
    QLineEdit *txtCustomStop_ = nullptr;
    QLabel *customRangeDash_ = nullptr;
    QLabel *lblSpeed_ = nullptr;
    QLabel *lblMsg_ = nullptr;
    QPushButton *btnStart_ = nullptr;
    QPushButton *btnCancel_ = nullptr;
    LinkHandle<ChainControl> link_;
    bool unloaded_ = false;
    // A run of this Activate ended without a time: the reason stays shown until the next one.
    bool noTimeShown_ = false;
};
