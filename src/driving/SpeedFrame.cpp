#include "driving/SpeedFrame.h"

#include "platform/Convert.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/UserPreferences.h"
#include "link/FrameStream.h"

#include <cstdint>

namespace driving {

void getSpeedData(const QByteArray &receivedBlock, LiveValues &live, const UserPreferences &prefs)
{
    // A speed of 0xFF followed by the next count byte is no header.
    const auto found = frames::findFrame(receivedBlock, 3, 0x01);
    if (!found)
        return;
    const qsizetype header = *found;
    const int d = 2 * std::uint8_t(receivedBlock[header + 2]);
    double v;
    if (prefs.mph())
        v = d / 1.6 * double(prefs.speedCorrection());
    else
        v = float(d) * prefs.speedCorrection(); // single precision, as the km/h reading always was
    live.setValue(6, float(convert::roundTo(v, 1)));
}

} // namespace driving
