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

} // namespace tick
