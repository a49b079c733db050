#pragma once
#include "link/ReceiveDispatcher.h"
#include "link/ReceiveState.h"

#include <initializer_list>

// A chain's receive states as the chain declares them when it is built: the handler of each,
// what the unit does in each, and the streams whose last bytes are read once the line goes quiet.
class ReceiveStates {
public:
    // What the unit does while the link is in a receive state.
    enum class StateKind {
        Awaiting,  // the program waits for an answer that completes an exchange
        Streaming, // the unit sends frames until 0x30
        Resting,   // nothing is awaited
    };

    virtual ~ReceiveStates() = default;
    virtual ReceiveDispatcher &dispatcher() = 0;
    virtual void setStateKind(std::initializer_list<ReceiveState> states, StateKind kind) = 0;
    virtual StateKind stateKind(ReceiveState state) const = 0;
    // Streams whose last bytes are read once the line has gone quiet, even short of the read
    // threshold: the last frame before a pause is shown and logged, not left in the device.
    virtual void readTailsIn(std::initializer_list<ReceiveState> states) = 0;
};
