/*
 * Builds the header and record lines of the HICAS log by passing ten captions or ten field texts
 * to the shared data log code, which forms the line.
 */
#include "units/HicasLogFile.h"

#include "logs/DataLogFile.h"

namespace hicaslog {

// The order must match the fields of recordFields, or values would stand under the wrong captions.
QStringList captions(bool mph)
{
    return {mph ? QStringLiteral("Speed mph") : QStringLiteral("Speed kph"),
            QStringLiteral("Steering Angle"),
            QStringLiteral("HICAS sol"),
            QStringLiteral("Pwr Steer sol"),
            QStringLiteral("Steer Dir"),
            QStringLiteral("Neutral Signal"),
            QStringLiteral("Stop Lamp"),
            QStringLiteral("Clutch sw"),
            QStringLiteral("Neutral Sw"),
            QStringLiteral("1500 RPM")};
}

QString headerLine(bool mph) { return datalog::headerLine(captions(mph)); }

QStringList recordFields(const std::array<float, 4> &values, const std::array<bool, 6> &flags)
{
    QStringList fields;
    fields.reserve(10);
    // Values go before switches: values[1] lands under "Steering Angle", flags[0] under "Steer
    // Dir".
    for (float v : values)
        fields << datalog::valueText(v);
    for (bool on : flags)
        fields << (on ? QStringLiteral("On") : QStringLiteral("Off"));
    return fields;
}

QString recordLine(std::uint64_t ms, const std::array<float, 4> &values, const std::array<bool, 6> &flags)
{
    return datalog::recordLine(ms, recordFields(values, flags));
}

} // namespace hicaslog
