#pragma once
#include <QByteArray>
#include <functional>
#include <unordered_map>

// Which handler owns a received block: one handler per receive state. Each
// command chain registers its own states, so adding a chain touches no switch.
class ReceiveDispatcher {
public:
    using Handler = std::function<void(QByteArray &Rdata)>;

    void setHandler(int state, Handler handler);
    void setHandlers(int firstState, int lastState, const Handler &handler);
    bool hasHandler(int state) const;

    // Runs the handler of `state` with the block; a state without a handler
    // consumes the block. A run-time failure inside the handler propagates.
    void dispatch(int state, QByteArray &block) const;

private:
    std::unordered_map<int, Handler> handlers_;
};
