#pragma once
#include <QByteArray>

class LiveValues;
class UserPreferences;

namespace driving {

// The speed-trial stream (register 0x0B alone): 0xFF, 0x01, the speed count. The speed
// (2 km/h a count, times the tyre correction, in mph when `prefs` say so, to 0.1) goes
// into `live`'s value 6.
// A frame the stream reader handed on (exactly 0xFF, 0x01, the count); anything else
// changes nothing.
void takeSpeedFrame(const QByteArray &frame, LiveValues &live, const UserPreferences &prefs);
// A block read on its own: the first header at positions 0 to 3 that the next header
// proves. A block that proves none changes nothing.
void getSpeedData(const QByteArray &receivedBlock, LiveValues &live, const UserPreferences &prefs);

} // namespace driving
