#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

class UserPreferences;

// The latest HICAS data frame, program-wide: 0 vehicle speed (km/h, or mph by
// the preference, tyre-size corrected), 1 steering angle, 2 HICAS solenoid,
// 3 power-steering solenoid.
extern std::array<float, 4> hicasValues;
// Switch bits 0 to 5 of the same frame: steering direction, neutral signal,
// stop lamp, parking brake / clutch switch, wide-open-throttle / neutral
// switch, engine speed above 1500 rpm.
extern std::array<bool, 6> hicasFlags;

// The frames the HICAS and air-bag units stream once their chain has sent 0xF0.
// Every frame is 0xFF, a length (or count) byte and its data; a block usually
// starts with the tail of one frame, so each decoder takes the first consistent
// header (see link/FrameStream.h) in a short window at the start of the block.
namespace units {

// Room for every code a frame can carry: the count byte and up to 255 codes.
using DiagBuffer = std::array<std::uint8_t, 256>;

// The count of the HICAS data frame: six data bytes.
constexpr int kHicasFrameCount = 6;
// HICAS data frame: 0xFF, length, speed, angle high, angle low, switches,
// HICAS solenoid, power-steering solenoid. Header at index 0 to 12. False, and
// nothing changed, without a header or when the block ends inside the frame.
// Speed in `prefs`' unit.
bool decodeHicasBlock(const QByteArray &receivedBlock, const UserPreferences &prefs);
// The same from a whole frame as the stream hands it over, from its first byte.
bool decodeHicasFrame(const QByteArray &frame, const UserPreferences &prefs);

// A whole code frame as the stream hands it over (0xFF, count n, n code bytes,
// from its first byte) into `codes`: cell 0 = n, cells 1 to n the codes;
// cells beyond n keep what they held. False, and nothing changed, when the
// frame does not start with 0xFF or holds fewer than n codes.
bool getSelfDiagDataHICAS(const QByteArray &receivedBlock, DiagBuffer &codes);
bool getSelfDiagDataAirBag(const QByteArray &receivedBlock, DiagBuffer &codes);
bool getSelfDiagDataAirBagPast(const QByteArray &receivedBlock, DiagBuffer &codes);

// Discriminated-number frame: the byte after the length byte. Header at index 0 to 6.
std::optional<std::uint8_t> getDiscNoAirBag(const QByteArray &receivedBlock);

} // namespace units
