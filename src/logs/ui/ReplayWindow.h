#pragma once
#include "logs/LogFileLoader.h"
#include "logs/LogLoadJob.h"
#include "logs/ReplayLayout.h"
#include "platform/TickTimer.h"

#include <QWidget>
#include <array>
#include <cstdint>

class AutoSizeLabel;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QScrollBar;

// What the classic and the anti-aliased replay windows share: Open, Play and Stop, the
// position and speed bars, the lamp pairs, loading a log and playing it, one record a step of
// the speed bar's time. The windows differ in their gauge cells and colours.
class ReplayWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCells = 12;
    static constexpr int kLampPairs = 12;
    // Every lamp pair shows a switch column: a default engine log holds 12 of them.
    static constexpr int kLampSlots = kLampPairs;
    // The speed bar's design value, ms after each record.
    static constexpr int kDefaultSpeed = 63;

    ~ReplayWindow() override;

    void browse();
    void play();
    void stop();
    // Shows record replayPos on the gauges and lamps.
    void setDataDisplay();
    // Sets one lamp from a state text (only when it differs from what the lamp shows).
    static void ChangelblOnOff(AutoSizeLabel &lblOnOff, const QString &Value);

    QPushButton *btnBrowse() const { return btnBrowse_; }
    QPushButton *btnPlay() const { return btnPlay_; }
    QPushButton *btnStop() const { return btnStop_; }
    QGroupBox *fraPosition() const { return fraPosition_; }
    QGroupBox *fraSpeed() const { return fraSpeed_; }
    QScrollBar *scrollBar1() const { return scrollBar1_; }
    QScrollBar *scrollBar2() const { return scrollBar2_; }
    QProgressBar *loadProgress() const { return progress_; }
    AutoSizeLabel *lblOnOff(int i) const { return lblOnOff_.at(std::size_t(i)); }
    AutoSizeLabel *lblRegister(int i) const { return lblRegister_.at(std::size_t(i)); }

    const logs::LogFileLoader &log() const { return loader_; }
    QString logFileName() const { return logFileName_; }
    std::int32_t recCount() const { return loader_.recCount(); }
    std::int32_t posStep() const { return posStep_; }
    std::int32_t replayPos() const { return replayPos_; }
    bool isReplaying() const { return !stopReplay_; }
    bool isLoading() const { return loadJob_.running(); }
    replay::ReplayLayout currentLayout() const;

protected:
    ReplayWindow(QWidget *owner, bool modern);

    // Gauge cell hooks.
    virtual void resetGauge(int i) = 0;
    // False when the column's scale cannot go on a gauge (the load fails).
    virtual bool setupGauge(int g, const LogData &column) = 0;
    // NaN: no reading for this record.
    virtual void showValue(int g, float value) = 0;
    virtual void placeCell(int i, const QRect &pixels) = 0;
    // After the whole layout: the dials at their new size.
    virtual void redrawGauges() = 0;
    // Classic: window and button colours before the layout, lamp text colours after it.
    virtual void paintWindow() {}
    virtual void paintLamps() {}
    // Lamp background after a reset.
    virtual std::int32_t lampResetColour() const = 0;
    virtual void unloading() {}

    void setCaptions();
    // Once the subclass is built: captions and first state.
    void finishLoad();
    bool recordShown() const { return recordShown_; }

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void arrangeControls();
    void resetReplay();
    // Starts reading the log on a worker; the window shows how far it is and stays responsive.
    void loadLogFile();
    void showLoadProgress(const logs::LoadProgress &where);
    // A read under way is cancelled, and nothing of it is shown any more.
    void dropLoad();
    // The read has ended: the gauges and lamps for the log, or why it was refused.
    bool logRead(bool read, const std::vector<std::int32_t> &badFields);
    void loadFailed(const QString &reason);
    void setReady(bool ready);
    // Shows the next record and waits the speed bar's time for the one after; ends the play
    // after the last record's time.
    void playStep();
    void endPlay();
    void positionChanged(int value);
    void speedChanged(int value);
    QString askOpenFileName();

    QPushButton *btnBrowse_ = nullptr;
    QPushButton *btnPlay_ = nullptr;
    QPushButton *btnStop_ = nullptr;
    QGroupBox *fraPosition_ = nullptr;
    QGroupBox *fraSpeed_ = nullptr;
    QScrollBar *scrollBar1_ = nullptr;
    QScrollBar *scrollBar2_ = nullptr;
    QProgressBar *progress_ = nullptr;
    std::array<AutoSizeLabel *, kLampPairs> lblOnOff_{};
    std::array<AutoSizeLabel *, kLampPairs> lblRegister_{};

    logs::LogFileLoader loader_;
    QString logFileName_;
    std::int32_t posStep_ = 1;
    std::int32_t replayPos_ = 0;
    bool stopReplay_ = true;
    bool modern_ = false;
    bool recordShown_ = false;
    // The play is moving the position bar: the bar's handler only updates its tooltip.
    bool playMovesBar_ = false;
    TickTimer playPace_;
    // Last: it goes first, waiting for a read it still runs.
    logs::LogLoadJob loadJob_;
};
