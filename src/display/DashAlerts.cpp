/*
 * Works out limits, alert frames and layout without keeping state: an alert's next colour follows
 * from the `fill` passed in, so the caller has to hand back the current one.
 */
#include "display/DashAlerts.h"

#include "platform/Convert.h"
#include "common/UnreadableSettings.h"

namespace dash {

Limits readLimits()
{
    const QString section = QStringLiteral("Dashboard");
    Limits limits;
    limits.rpm = convert::storedInt16(unreadable::checkedText(section, QStringLiteral("RPM"))).value_or(kDefaultRpmLimit);
    limits.speed =
        convert::storedInt16(unreadable::checkedText(section, QStringLiteral("Speed"))).value_or(kDefaultSpeedLimit);
    return limits;
}

AlertStep alertStep(Alert which, float value, std::int16_t limit, std::int32_t fill, std::int32_t quiet)
{
    AlertStep step;
    // A NaN value compares as not above the limit, so the area goes quiet.
    if (value > float(limit)) {
        step.beep = true;
        if (which == Alert::Rpm)
            step.fill = fill == kOrange ? quiet : kOrange;
        else
            step.fill = fill == kRed ? kBlue : kRed;
    } else if (fill != quiet) {
        step.fill = quiet;
    }
    return step;
}

Layout Layout::of(std::int32_t W, std::int32_t H)
{
    Layout l;
    l.colW = W / 2;
    // Divided before doubling: a height of 10000 gives 6666 here and 3333 below.
    l.gaugeH = (H / 3) * 2;
    l.alertH = H / 3;
    return l;
}

} // namespace dash
