#pragma once
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>

// A receive state: which step of which chain the next block belongs to.
using ReceiveState = std::int16_t;

// Which handler owns a received block: one handler per receive state. Each
// command chain registers its own states, so adding a chain touches no switch.
class ReceiveDispatcher {
public:
    // What a handler found in its block: the answer it awaited (which ends the wait for it),
    // or nothing it awaited.
    enum class Heard { Nothing, Answer };
    using Handler = std::function<Heard(QByteArray &receivedBlock)>;
    static Heard heard(bool answer) { return answer ? Heard::Answer : Heard::Nothing; }

    // A state has one handler for good: a second registration is a clash of two
    // chains' states, refused (the first handler stays) and reported.
    void setHandler(ReceiveState state, Handler handler);
    // A handler that returns nothing awaits no answer of its own (a stream's frames, a block
    // it only records).
    template <class F>
        requires std::is_void_v<std::invoke_result_t<F &, QByteArray &>>
    void setHandler(ReceiveState state, F handler)
    {
        setHandler(state, Handler([handler = std::move(handler)](QByteArray &block) mutable {
                       handler(block);
                       return Heard::Nothing;
                   }));
    }
    template <class F>
    void setHandlers(ReceiveState firstState, ReceiveState lastState, const F &handler)
    {
        for (int state = firstState; state <= lastState; ++state)
            setHandler(ReceiveState(state), handler);
    }
    bool hasHandler(ReceiveState state) const;

    // Runs the handler of `state` with the block; a state without a handler
    // consumes the block. A run-time failure inside the handler propagates.
    Heard dispatch(ReceiveState state, QByteArray &block) const;

    // A clash fails an assertion (ends the program) in debug builds and where this
    // is switched on (tests); elsewhere it is only reported in the debug output.
    static void setClashesFatal(bool fatal);

private:
    std::unordered_map<ReceiveState, Handler> handlers_;
};
