#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ChainExchange;
class GaugeSelections;
class LiveValues;
class StreamSelection;

// The register lists of the engine's streams and the checks of the user's selections.
namespace requests {

// The switch registers that cells 12 to 15 of the gauge selection flag, in that order.
inline constexpr std::uint8_t kSwitchRegisters[4] = {0x13, 0x1E, 0x1F, 0x21};
// The first the register bits entry of each of those registers.
inline constexpr std::size_t kFirstSwitchBit[4] = {0, 5, 9, 12};

// Whether switch register k (0 to 3: 0x13, 0x1E, 0x1F, 0x21) was answered in the
// probe: all its bits share one result, so its first bit record tells.
bool switchRegisterSupported(int k);

// True when every display cell names a supported catalogue entry and every
// ticked switch register was answered in the probe.
bool checkGaugesValid(const GaugeSelections &selections);
// True when both dashboard gauges name supported catalogue entries.
bool checkDashValid(const GaugeSelections &selections);

// Builds the link's request list from the 12 display cells and the ticked switch registers.
// False (with the request list empty) when the list cannot be built or does not match
// the frame length, so that no stream is started with a wrong list. A list built becomes
// `stream`'s display selection, and `live` is reset: the new stream shows only what it reads.
// Records the list in the link's debug log when that is open.
bool iniFullData(ChainExchange &link, const GaugeSelections &selections, StreamSelection &stream, LiveValues &live);
// 0x00, 0x01, 0x0B, then the registers of the two dashboard gauges; a list built becomes
// `stream`'s dashboard selection, and `live` is reset.
bool buildDashList(ChainExchange &link, const GaugeSelections &selections, StreamSelection &stream, LiveValues &live);
// 0x00, 0x01, 0x14, 0x15, 0x0B.
void buildTripList(ChainExchange &link);

} // namespace requests
