#pragma once
#include <QString>
#include <array>
#include <cstdint>

// The twelve classic gauge colours that the colour dialog edits (section Display),
// as signed 0xBBGGRR values; a negative value names a system colour.
namespace classic_colours {

inline constexpr int kCount = 12;

struct Entry {
    const char *key;
    std::int32_t startUp; // the value start-up writes when the key is missing
};

// In button order: 0 to 8 the gauge parts, 9 the window, 10 the registers, 11 the warn ticks.
const std::array<Entry, kCount> &entries();

using Colours = std::array<std::int32_t, kCount>;

// The stored colours; a key that does not hold a whole 32-bit number shows its start-up
// value (what the windows draw for it as well) and is stored so by the next OK.
Colours load();

// Writes all twelve in button order as decimal text, then writes the store out; false
// when a value was refused or the file could not be written.
bool save(const Colours &colours);

// 0xBBGGRR from red, green and blue.
std::int32_t fromRgb(int red, int green, int blue);

} // namespace classic_colours
