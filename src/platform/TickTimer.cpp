#include "platform/TickTimer.h"

#include "platform/Tick.h"
#include "platform/VirtualClock.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

std::int64_t nowNs()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.nsecsElapsed();
}

// Within half a millisecond is as near as a timer of whole milliseconds comes.
constexpr std::int64_t kNearEnoughNs = 500'000;

} // namespace

TickTimer::TickTimer(QObject *parent) : QObject(parent), lastDueNs_(nowNs())
{
    wake_.setSingleShot(true);
    connect(&wake_, &ClockTimer::timeout, this, &TickTimer::wake);
}

void TickTimer::start(std::int32_t ms)
{
    active_ = true;
    paced_ = false;
    startTick_ = tick::now();
    waitMs_ = ms;
    if (!rearm())
        wake_.start(0); // due already: it still fires from the event loop, never inside start
}

void TickTimer::startPaced(std::int32_t ms)
{
    if (tick::sourceReplaced()) {
        start(ms);
        return;
    }
    active_ = true;
    paced_ = true;
    dueNs_ = std::max<std::int64_t>(lastDueNs_ + std::int64_t(ms) * 1'000'000, nowNs());
    if (!rearm())
        wake_.start(0);
}

void TickTimer::restartPace() { lastDueNs_ = nowNs(); }

void TickTimer::stop()
{
    active_ = false;
    wake_.stop();
}

bool TickTimer::rearm()
{
    if (paced_) {
        const std::int64_t remaining = dueNs_ - nowNs();
        if (remaining < kNearEnoughNs)
            return false;
        wake_.setTimerType(Qt::PreciseTimer);
        wake_.start(int(std::min<std::int64_t>((remaining + 500'000) / 1'000'000, 1000)));
        return true;
    }
    // Unsigned: a counter that wrapped since the start still counts on.
    const std::uint32_t passed = tick::now() - startTick_;
    if (waitMs_ <= 0 || passed >= std::uint32_t(waitMs_))
        return false;
    // A replaced source may run at any speed: it is looked at every millisecond (a virtual
    // clock moves only when told, and then fires each timer at its time).
    const std::uint32_t remaining = std::uint32_t(waitMs_) - passed;
    wake_.setTimerType(Qt::CoarseTimer);
    if (VirtualClock::installed())
        wake_.start(int(std::min<std::uint32_t>(remaining, 1000)));
    else
        wake_.start(tick::sourceReplaced() ? 1 : int(std::min<std::uint32_t>(remaining, 1000)));
    return true;
}

void TickTimer::wake()
{
    if (!active_ || rearm())
        return;
    if (paced_)
        lastDueNs_ = std::max<std::int64_t>(dueNs_, nowNs());
    active_ = false;
    emit timeout();
}
