#pragma once
#include "platform/Tick.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>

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
        tick::waitMs(5);
    }
    return true;
}
