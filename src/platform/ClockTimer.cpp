/*
 * Runs on Qt's timer or on the installed VirtualClock, chosen at each start(). A nonzero
 * virtualId_ marks a wait on the virtual clock, which restarting, stopping or destroying the timer
 * cancels.
 */
#include "platform/ClockTimer.h"

#include "platform/VirtualClock.h"

#include <algorithm>

ClockTimer::ClockTimer(QObject *parent) : QObject(parent)
{
    connect(&qt_, &QTimer::timeout, this, &ClockTimer::timeout);
}

// The scheduled callback captures this, so it must not outlive the timer.
ClockTimer::~ClockTimer() { cancelVirtual(); }

void ClockTimer::setSingleShot(bool singleShot)
{
    singleShot_ = singleShot;
    qt_.setSingleShot(singleShot);
}

void ClockTimer::setInterval(int ms)
{
    interval_ = ms;
    qt_.setInterval(ms);
}

void ClockTimer::start(int ms)
{
    setInterval(ms);
    start();
}

void ClockTimer::start()
{
    cancelVirtual();
    VirtualClock *clock = VirtualClock::installed();
    if (!clock) {
        qt_.start();
        return;
    }
    // A Qt run started earlier would otherwise fire beside the virtual one.
    qt_.stop();
    virtualDue_ = clock->now() + std::max(interval_, 0);
    virtualId_ = clock->schedule(virtualDue_, [this] { fireVirtual(); });
}

void ClockTimer::stop()
{
    cancelVirtual();
    qt_.stop();
}

bool ClockTimer::isActive() const { return virtualId_ != 0 || qt_.isActive(); }

int ClockTimer::remainingTime() const
{
    if (virtualId_ == 0)
        return qt_.remainingTime();
    const VirtualClock *clock = VirtualClock::installed();
    return clock ? int(std::max<qint64>(virtualDue_ - clock->now(), 0)) : 0;
}

void ClockTimer::fireVirtual()
{
    // This entry is spent; a single shot therefore already reads as inactive inside timeout().
    virtualId_ = 0;
    if (!singleShot_) {
        if (VirtualClock *clock = VirtualClock::installed()) {
            // Due one interval after it was due, as a repeating QTimer keeps its rhythm.
            virtualDue_ += std::max(interval_, 1);
            virtualId_ = clock->schedule(virtualDue_, [this] { fireVirtual(); });
        }
    }
    // Emitted last, with any repeat already scheduled, so a slot calling stop() cancels that
    // repeat too.
    emit timeout();
}

void ClockTimer::cancelVirtual()
{
    if (virtualId_ == 0)
        return;
    if (VirtualClock *clock = VirtualClock::installed())
        clock->cancel(virtualId_);
    virtualId_ = 0;
}
