#include "platform/Tick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace tick {
namespace {

std::function<std::uint32_t()> g_source;

const QElapsedTimer &clock()
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer;
}

std::uint32_t realTick() { return static_cast<std::uint32_t>(clock().elapsed()); }

constexpr double kWrap = 4294967296.0;

} // namespace

std::uint32_t now() { return g_source ? g_source() : realTick(); }

void setSource(std::function<std::uint32_t()> source) { g_source = std::move(source); }

bool sourceReplaced() { return bool(g_source); }

void waitMs(std::int32_t waitTime)
{
    const double start = now();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        double current = now();
        if (start > current)
            current += kWrap; // the counter wrapped since the start
        const double remaining = start + double(waitTime) - current;
        if (remaining <= 0)
            return;
        // Sleep in the event loop until the next event or the end of the wait.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(int(std::clamp(remaining, 1.0, 1000.0)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

Pacer::Pacer() : lastEndNs_(clock().nsecsElapsed()) {}

void Pacer::wait(std::int32_t ms)
{
    if (g_source) {
        waitMs(ms);
        return;
    }
    const std::int64_t deadline = std::max<std::int64_t>(lastEndNs_ + std::int64_t(ms) * 1'000'000, clock().nsecsElapsed());
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Within half a millisecond is as near as a timer of whole milliseconds comes.
        const std::int64_t remaining = deadline - clock().nsecsElapsed();
        if (remaining < 500'000)
            break;
        QTimer wake;
        wake.setTimerType(Qt::PreciseTimer);
        wake.setSingleShot(true);
        wake.start(int(std::min<std::int64_t>((remaining + 500'000) / 1'000'000, 1000)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    lastEndNs_ = std::max<std::int64_t>(deadline, clock().nsecsElapsed());
}

} // namespace tick
