/*
 * Bytes gather in pending_ and are copied to stream_ only at 0xF0, so a stop clears the former
 * while the last stream's request stays available for a restart.
 */
#include "link/StreamRequest.h"

void StreamRequest::note(std::uint8_t byte, const std::vector<std::uint8_t> &arguments, ReceiveState state,
                         int threshold, bool argument, bool anyAnswer)
{
    if (byte == 0x30)
        return; // the write forgets the request at every stop
    if (byte == 0xF0) {
        stream_ = pending_;
        state_ = state;
        threshold_ = threshold;
        return;
    }
    pending_.push_back({byte, arguments, argument, anyAnswer});
}

void StreamRequest::switched(ReceiveState from, ReceiveState to)
{
    if (state_ == from)
        state_ = to;
}
