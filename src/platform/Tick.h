#pragma once
#include <cstdint>
#include <functional>

// The 32-bit millisecond tick counter that wraps at 2^32.
namespace tick {

std::uint32_t now();
// Replaces the tick source (tests); an empty function restores the real counter.
void setSource(std::function<std::uint32_t()> source);
// A replaced source is in use.
bool sourceReplaced();

} // namespace tick
