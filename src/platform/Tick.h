#pragma once
#include <cstdint>
#include <functional>

// The 32-bit millisecond tick counter that wraps at 2^32, and the wait that
// keeps the event loop running.
namespace tick {

std::uint32_t now();
// Replaces the tick source (tests); an empty function restores the real counter.
void setSource(std::function<std::uint32_t()> source);
// A replaced source is in use.
bool sourceReplaced();

// Waits at least `waitTime` ms by the tick counter while handling events (serial
// receive events and clicks run inside the wait). Events are handled at least
// once, even for a wait of 0 or less. Sleeps in the event loop: no busy loop.
void waitMs(std::int32_t waitTime);

// Paces a loop to one step every so many milliseconds, to well under a millisecond: each
// wait ends that long after the previous one ended, so the work between two waits is part of
// the period rather than added to it, and a precise timer wakes it (a coarse one may be 5 %
// late). Events are handled while it waits, at least once per wait. Under a replaced tick
// source it waits as waitMs does.
class Pacer {
public:
    Pacer();
    void wait(std::int32_t ms);

private:
    std::int64_t lastEndNs_ = 0;
};

} // namespace tick
