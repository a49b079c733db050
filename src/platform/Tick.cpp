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

} // namespace tick
