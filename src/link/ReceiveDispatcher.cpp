#include "link/ReceiveDispatcher.h"

#include <QtGlobal>

namespace {

#ifdef QT_NO_DEBUG
bool g_clashesFatal = false;
#else
bool g_clashesFatal = true;
#endif

} // namespace

void ReceiveDispatcher::setClashesFatal(bool fatal) { g_clashesFatal = fatal; }

void ReceiveDispatcher::setHandler(ReceiveState state, Handler handler)
{
    if (handlers_.count(state) != 0) {
        if (g_clashesFatal)
            qFatal("ReceiveDispatcher: receive state %d has a handler already", int(state));
        qWarning("ReceiveDispatcher: receive state %d has a handler already; the second one is refused", int(state));
        return;
    }
    handlers_.emplace(state, std::move(handler));
}

void ReceiveDispatcher::setHandlers(ReceiveState firstState, ReceiveState lastState, const Handler &handler)
{
    for (int state = firstState; state <= lastState; ++state)
        setHandler(ReceiveState(state), handler);
}

bool ReceiveDispatcher::hasHandler(ReceiveState state) const { return handlers_.count(state) != 0; }

void ReceiveDispatcher::dispatch(ReceiveState state, QByteArray &block) const
{
    const auto it = handlers_.find(state);
    if (it == handlers_.end())
        return;
    // Copy: a handler may replace the handler table while it runs (nested waits).
    const Handler handler = it->second;
    handler(block);
}
