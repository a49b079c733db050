#pragma once
#include "platform/ClockTimer.h"

#include <QObject>
#include <cstdint>

// A single-shot timer measured on the tick counter (tick::now), so that a replaced tick
// source paces it as it paces the counter. Never early: it fires once the counter has moved
// on by at least the time asked for.
//
// Paced, it keeps a step rhythm to well under a millisecond: each timeout is due that long
// after the previous one was due (or after restartPace), so the work between two steps is
// part of the period rather than added to it; a precise timer wakes it (a coarse one may be
// 5 % late). A step that overran starts the next period at once. Under a replaced tick
// source a paced start waits as a plain one does. On a virtual clock (with the tick source
// following it) it wakes exactly when due.
class TickTimer : public QObject {
    Q_OBJECT
public:
    explicit TickTimer(QObject *parent = nullptr);

    void start(std::int32_t ms);
    void startPaced(std::int32_t ms);
    // The next paced period counts from now.
    void restartPace();
    void stop();
    bool isActive() const { return active_; }

signals:
    void timeout();

private:
    void wake();
    // Starts the wake-up for the time still left; false when none is left.
    bool rearm();

    ClockTimer wake_;
    bool active_ = false;
    bool paced_ = false;
    std::uint32_t startTick_ = 0;
    std::int32_t waitMs_ = 0;
    std::int64_t dueNs_ = 0;
    std::int64_t lastDueNs_ = 0;
};
