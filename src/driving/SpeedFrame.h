#pragma once
#include <QByteArray>

class LiveValues;
class UserPreferences;

namespace driving {

// The speed-trial stream (register 0x0B alone): 0xFF, 0x01, the speed count.
// The header is looked for at block positions 0 to 3; the speed (2 km/h a count,
// times the tyre correction, in mph when `prefs` say so, to 0.1) goes
// into `live`'s value 6. A block without a header changes nothing.
void getSpeedData(const QByteArray &receivedBlock, LiveValues &live, const UserPreferences &prefs);

} // namespace driving
