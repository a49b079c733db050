#pragma once
#include "platform/Tick.h"

#include <QElapsedTimer>

// Handles events until `done()` holds or the time is up; false on time-out.
template <class F>
bool waitFor(F done, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        tick::WAITmS(5);
    }
    return true;
}
