#pragma once
#include <cstddef>

class LinkExchange;
class LinkPort;
class LinkReceiver;

// Starting a stream afresh. The reader hands nothing on while two chains of headers hold
// (0xFF and the count in the data), and on a line whose values stand still that doubt
// lasts. After about a second of it the link stops the stream and sends the request that
// started it again, byte by byte, each after its answer as the chain sent it; the first
// frame of the new stream begins right after 0xF0, so its grid is certain. A break whose
// doubt ends by itself (a chain breaks, the values move) starts nothing afresh.
class StreamRestart {
public:
    StreamRestart(LinkExchange &exchange, LinkReceiver &receiver, LinkPort &port);
    // The stream has been in doubt long enough: only the stream whose request the link saw,
    // while nothing else is under way, starts afresh.
    void restart();
    // How often a stream was started afresh, this run.
    int restarts() const { return restarts_; }

private:
    void sendNext();

    LinkExchange &exchange_;
    LinkReceiver &receiver_;
    LinkPort &port_;
    std::size_t next_ = 0;
    int restarts_ = 0;
};
