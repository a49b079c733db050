#include "link/ReceiveDispatcher.h"

void ReceiveDispatcher::setHandler(int state, Handler handler) { handlers_[state] = std::move(handler); }

void ReceiveDispatcher::setHandlers(int firstState, int lastState, const Handler &handler)
{
    for (int state = firstState; state <= lastState; ++state)
        handlers_[state] = handler;
}

bool ReceiveDispatcher::hasHandler(int state) const { return handlers_.count(state) != 0; }

void ReceiveDispatcher::dispatch(int state, QByteArray &block) const
{
    const auto it = handlers_.find(state);
    if (it == handlers_.end())
        return;
    // Copy: a handler may replace the handler table while it runs (nested waits).
    const Handler handler = it->second;
    handler(block);
}
