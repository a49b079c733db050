#pragma once
#include "link/ReceiveState.h"

#include <QByteArray>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Which handler owns a received block: one handler per receive state. Each
// command chain registers its own states, so adding a chain touches no switch.
class ReceiveDispatcher {
public:
    // What a handler found in its block: the answer it awaited (which ends the wait for it),
    // or nothing it awaited.
    enum class Heard { Nothing, Answer };
    using Handler = std::function<Heard(QByteArray &receivedBlock)>;
    static Heard heard(bool answer) { return answer ? Heard::Answer : Heard::Nothing; }

    // A state has one handler for good: a second registration (a chain that registers a
    // step twice) is refused, the first handler stays, and it is reported.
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
    void setHandlers(std::initializer_list<ReceiveState> states, const F &handler)
    {
        for (ReceiveState state : states)
            setHandler(state, handler);
    }
    bool hasHandler(ReceiveState state) const;
    // Every state with a handler, in the order they were registered.
    const std::vector<ReceiveState> &states() const { return states_; }

    // Runs the handler of `state` with the block; a state without a handler
    // consumes the block. A run-time failure inside the handler propagates.
    Heard dispatch(ReceiveState state, QByteArray &block) const;
    // The block a handler runs with now (the innermost where handlers nest), or none.
    const QByteArray *blockInHand() const { return inHand_; }

    // A second registration fails an assertion (ends the program) in debug builds and where this
    // is switched on (tests); elsewhere it is only reported in the debug output.
    static void setClashesFatal(bool fatal);

private:
    std::unordered_map<ReceiveState, Handler> handlers_;
    std::vector<ReceiveState> states_;
    mutable const QByteArray *inHand_ = nullptr;
};
