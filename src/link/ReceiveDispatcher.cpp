/*
 * Finds the handler registered for a receive state and runs it with the block. Registration fills
 * a map for the lookup and a list for the order; dispatch() marks the block as in hand during the
 * call and returns what the handler heard.
 */
#include "link/ReceiveDispatcher.h"

#include <utility>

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
            qFatal("ReceiveDispatcher: receive state %s has a handler already", state.name().constData());
        qWarning("ReceiveDispatcher: receive state %s has a handler already; the second one is refused",
                 state.name().constData());
        return;
    }
    // Reached only for a new state, so states_ names each state once and matches the map.
    handlers_.emplace(state, std::move(handler));
    states_.push_back(state);
}

bool ReceiveDispatcher::hasHandler(ReceiveState state) const { return handlers_.count(state) != 0; }

ReceiveDispatcher::Heard ReceiveDispatcher::dispatch(ReceiveState state, QByteArray &block) const
{
    const auto it = handlers_.find(state);
    if (it == handlers_.end())
        return Heard::Nothing;
    // Copy: a handler may replace the handler table while it runs (nested waits).
    const Handler handler = it->second;
    // The destructor also runs when the handler throws; after a nested dispatch the outer block is
    // in hand again.
    struct InHand {
        const QByteArray *&at;
        const QByteArray *before;
        ~InHand() { at = before; }
    } inHand{inHand_, std::exchange(inHand_, &block)};
    return handler(block);
}
