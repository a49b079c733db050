#pragma once
#include <QByteArray>
#include <limits>

class LiveValues;
class StreamSelection;
class UserPreferences;

// The engine's register streams turned into the values and the lamp texts. Each
// decoder looks for its frame header in a bounded window at the start of the
// received block; a block without one changes nothing. A block that ends
// before a byte the walk needs, or a selection outside the catalogue, ends the
// decode where it stands: values already stored from this frame stay.
// No failure is reported; the callers show whatever the live values hold. Each frame
// found is one change of the live values.
namespace decoding {

// The wide-band ratio a decode takes for catalogue entry 24 while the controller gives none
// (it reports a status, or no controller is connected).
inline constexpr float kNoWideBandRatio = std::numeric_limits<float>::quiet_NaN();

// The display and logging stream: 0xFF, the stream frame length, then the bytes of the 12
// display cells and of the ticked switch registers in request-list order, as `stream`'s
// display selection asked for them, into `live`. `wideBandRatio` is the controller's current
// ratio (WideBandReadings::currentRatio()); `prefs` give the engine and the units the values
// are read in. True when the block held a whole frame (a log record may be written).
bool getFullData(const QByteArray &receivedBlock, const StreamSelection &stream, LiveValues &live, float wideBandRatio,
                 const UserPreferences &prefs);

// The dashboard stream: 0xFF, `stream`'s dashboard frame length + 3, engine speed, road speed,
// then the bytes of its two dashboard gauges.
void getDashData(const QByteArray &receivedBlock, const StreamSelection &stream, LiveValues &live, float wideBandRatio,
                 const UserPreferences &prefs);

// The trip stream: 0xFF, 5, engine speed, injector time, road speed (always km/h).
void getTripData(const QByteArray &receivedBlock, LiveValues &live, const UserPreferences &prefs);

} // namespace decoding
