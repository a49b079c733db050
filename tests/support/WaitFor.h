#pragma once
#include "platform/Tick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>

// How long a test waits for a condition before it counts as never coming. Only a
// failing test ever waits that long, so the limit is generous: CI may run on two
// cores and a developer's machine may be shared and busy. Every wait of the tests
// takes its limit from here; TORVANE_TEST_WAIT_SCALE stretches all of them at once
// for a machine slower still.
namespace testwait {

// The limit a wait gets whatever it asks for: twenty seconds on an idle machine.
inline constexpr int kBaseMs = 20000;

inline double scale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("TORVANE_TEST_WAIT_SCALE").toDouble(&ok);
    return ok && s >= 1 ? s : 3.0;
}

// The limit for a wait that needs about `typicalMs` on an idle machine (0: a short one).
inline int limitMs(int typicalMs = 0)
{
    return int(std::min(scale() * std::max(typicalMs, kBaseMs), 3600000.0));
}

// Waits at least `waitTime` ms by the program's tick counter while handling events (serial
// receive events and clicks run inside the wait). Events are handled at least once, even for a
// wait of 0 or less. Sleeps in the event loop: no busy loop. The program itself never waits
// like this; a test does, to let time pass where it looks for an absence.
inline void pauseMs(std::int32_t waitTime)
{
    constexpr double kWrap = 4294967296.0;
    const double start = tick::now();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        double current = tick::now();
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

} // namespace testwait

// Handles events until `done()` holds or the limit is reached; false then. `typicalMs`
// is how long the condition may take on an idle machine when that is longer than usual;
// it only ever lengthens the limit.
template <class F>
bool waitFor(F done, int typicalMs = 0)
{
    const int limit = testwait::limitMs(typicalMs);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit)
            return false;
        testwait::pauseMs(5);
    }
    return true;
}
