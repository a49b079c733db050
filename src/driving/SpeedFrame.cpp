#include "driving/SpeedFrame.h"

#include "platform/Convert.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/UserPreferences.h"
#include "link/ProvenFrame.h"

#include <cstdint>

namespace driving {
namespace {

void setSpeed(std::uint8_t raw, LiveValues &live, const UserPreferences &prefs)
{
    const int d = 2 * raw;
    double v;
    if (prefs.mph())
        v = d / 1.6 * double(prefs.speedCorrection());
    else
        v = float(d) * prefs.speedCorrection(); // single precision, as the km/h reading always was
    live.setValue(6, float(convert::roundTo(v, 1)));
}

} // namespace

void takeSpeedFrame(const QByteArray &frame, LiveValues &live, const UserPreferences &prefs)
{
    if (frames::isWholeFrame(frame, 0x01))
        setSpeed(std::uint8_t(frame[2]), live, prefs);
}

void getSpeedData(const QByteArray &receivedBlock, LiveValues &live, const UserPreferences &prefs)
{
    // A speed of 0xFF followed by the next count byte, or a frame cut short, is no frame.
    if (const auto header = frames::provenFrame(receivedBlock, 3, 0x01))
        setSpeed(std::uint8_t(receivedBlock[*header + 2]), live, prefs);
}

} // namespace driving
