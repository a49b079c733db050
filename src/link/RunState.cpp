/*
 * Sets three flags that do not affect one another and announces no change; clear() resets them
 * through the same setters.
 */
#include "link/RunState.h"

void RunState::setUnitConnected(bool connected)
{
    unitConnected_ = connected;
}

void RunState::setHicasLogging(bool logging)
{
    hicasLogging_ = logging;
}

void RunState::setHicasTestFromDisplay(bool fromDisplay)
{
    hicasTestFromDisplay_ = fromDisplay;
}

void RunState::clear()
{
    setUnitConnected(false);
    setHicasLogging(false);
    setHicasTestFromDisplay(false);
}
