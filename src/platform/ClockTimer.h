#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>

// A timer as QTimer is (single-shot or repeating, an interval, start/stop), on Qt's event loop;
// started while a VirtualClock is installed it runs on that clock instead, and fires when the
// clock is moved past its time.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject *parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return singleShot_; }
    void setInterval(int ms);
    int interval() const { return interval_; }
    void setTimerType(Qt::TimerType type) { qt_.setTimerType(type); }

    void start(int ms);
    // Starts again with the interval last set.
    void start();
    void stop();
    bool isActive() const;
    // Milliseconds left until it fires; -1 when it is not active.
    int remainingTime() const;

signals:
    void timeout();

private:
    void fireVirtual();
    void cancelVirtual();

    QTimer qt_;
    bool singleShot_ = false;
    int interval_ = 0;
    std::uint64_t virtualId_ = 0; // 0: not waiting on the virtual clock
    qint64 virtualDue_ = 0;
};
