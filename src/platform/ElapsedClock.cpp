/*
 * Takes an elapsed time as the difference of two nowMs readings, so both must come from the same
 * clock, virtual or real.
 */
#include "platform/ElapsedClock.h"

#include "platform/VirtualClock.h"

#include <QElapsedTimer>

qint64 ElapsedClock::nowMs()
{
    if (const VirtualClock *clock = VirtualClock::installed())
        return clock->now();
    static const QElapsedTimer real = [] { QElapsedTimer t; t.start(); return t; }();
    return real.elapsed();
}

void ElapsedClock::start()
{
    start_ = nowMs();
    valid_ = true;
}

qint64 ElapsedClock::elapsed() const { return nowMs() - start_; }
