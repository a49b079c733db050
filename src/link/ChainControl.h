#pragma once
#include "link/LinkExchange.h"
#include "link/ReceiveState.h"

#include <functional>

// What a window needs of the chain whose work it shows: where the chain stands, its end and
// its stream's stop, and the switch between showing and logging the same frames.
class ChainControl {
public:
    using FrameGrid = StreamGrid;
    using enum LinkExchange::Step;

    virtual ~ChainControl() = default;

    // The receive state: which handler the next block goes to.
    virtual ReceiveState state() const = 0;
    // The state that stands for the chain under way: while the link starts a stream afresh,
    // the state of the stream it restarts, so that the window of that stream ends it as it
    // ends its own chain; otherwise the receive state.
    virtual ReceiveState chainState() const = 0;
    virtual bool portOpen() const = 0;
    // True while an end or a stop is under way.
    virtual bool ending() const = 0;

    // Ends whatever chain runs, the one safe way: an exchange whose unit may wait for an
    // argument completes with the planned arguments (the user's own), each after the answer
    // to the byte before it or a bounded wait for it; where the next one is a command byte
    // and the unit may not be waiting for it, nothing goes out and the user is asked for an
    // ignition cycle. A stream is stopped as stopStream does. Then `then` runs; without one
    // the link returns to the idle stream. Asked while an end runs, it follows that end.
    virtual void endChain(std::function<void()> then = {}) = 0;
    // The same, with the stop's answer going to the handler of `answered`, as stopStream does.
    virtual void endChainInto(ReceiveState answered) = 0;
    // Stops the running stream with 0x30; the handler of `answered` then gets the stop
    // answer 0xCF, once the stream has really stopped: 0xCF as the last byte received
    // (where a frame would begin, when the grid is known) and a quiet line after it.
    // A stop answer that never comes is asked for again, twice.
    virtual void stopStream(ReceiveState answered, FrameGrid grid = {}) = 0;
    // Switches between two streams of the same frames (showing, logging): only while the link
    // is in `from`; true when it switched.
    virtual bool switchStream(ReceiveState from, ReceiveState to) = 0;
};
