#pragma once
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <unordered_map>

// A receive state: which step of which chain the next block belongs to.
using ReceiveState = std::int16_t;

// Which handler owns a received block: one handler per receive state. Each
// command chain registers its own states, so adding a chain touches no switch.
class ReceiveDispatcher {
public:
    using Handler = std::function<void(QByteArray &receivedBlock)>;

    // A state has one handler for good: a second registration is a clash of two
    // chains' states, refused (the first handler stays) and reported.
    void setHandler(ReceiveState state, Handler handler);
    void setHandlers(ReceiveState firstState, ReceiveState lastState, const Handler &handler);
    bool hasHandler(ReceiveState state) const;

    // Runs the handler of `state` with the block; a state without a handler
    // consumes the block. A run-time failure inside the handler propagates.
    void dispatch(ReceiveState state, QByteArray &block) const;

    // A clash fails an assertion (ends the program) in debug builds and where this
    // is switched on (tests); elsewhere it is only reported in the debug output.
    static void setClashesFatal(bool fatal);

private:
    std::unordered_map<ReceiveState, Handler> handlers_;
};
