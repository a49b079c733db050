#pragma once
#include <cstddef>

class LinkExchange;
class LinkPort;
class LinkReceiver;

// Starting a stream afresh. The reader hands nothing on while two chains of headers hold
// (0xFF and the count in the data), and on a line whose values stand still that doubt
// lasts. After about a second of it the link stops the stream and sends the request that
// started it again, byte by byte, each after its answer as the chain sent it; the first
// frame of the new stream begins right after 0xF0, so its grid is certain. A doubt that ends
// by itself (the values move, a grid is taken again) starts nothing afresh; a break meanwhile,
// which ends the chains for a moment, does not end it.
// A restart is rare and bounded: after kRestartsWithoutFrame of them without a frame handed
// on, the link stops starting the stream afresh and the stream watch says that the unit's
// data cannot be read on this line; a frame, or a new stream asked for, lifts that.
// A restart runs in states of its own, but it belongs to the chain of the stream it
// restarts: a window's end, Connect or the close ends it as they end that chain.
class StreamRestart {
public:
    StreamRestart(LinkExchange &exchange, LinkReceiver &receiver, LinkPort &port);
    // The stream has been in doubt long enough: only the stream whose request the link saw,
    // while nothing else is under way, starts afresh.
    void restart();
    // How often a stream was started afresh, this run.
    int restarts() const { return restarts_; }
    static constexpr int kRestartsWithoutFrame = 3;

private:
    void sendNext();

    LinkExchange &exchange_;
    LinkReceiver &receiver_;
    LinkPort &port_;
    std::size_t next_ = 0;
    int restarts_ = 0;
};
