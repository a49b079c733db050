#include "link/RunState.h"

void RunState::setUnitConnected(bool connected)
{
    if (connected == unitConnected_)
        return;
    unitConnected_ = connected;
    emit unitConnectedChanged(connected);
}

void RunState::setHicasLogging(bool logging)
{
    if (logging == hicasLogging_)
        return;
    hicasLogging_ = logging;
    emit hicasLoggingChanged(logging);
}

void RunState::setHicasTestFromDisplay(bool fromDisplay)
{
    if (fromDisplay == hicasTestFromDisplay_)
        return;
    hicasTestFromDisplay_ = fromDisplay;
    emit hicasTestFromDisplayChanged(fromDisplay);
}

void RunState::clear()
{
    setUnitConnected(false);
    setHicasLogging(false);
    setHicasTestFromDisplay(false);
}
