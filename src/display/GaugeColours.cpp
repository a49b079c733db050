/*
 * Reads the gauge colours of section Display one key at a time, so a text that does not convert
 * costs only its own colour and the others keep their stored values.
 */
#include "display/GaugeColours.h"

#include "platform/Convert.h"
#include "common/UnreadableSettings.h"

namespace display_settings {

std::int32_t wholeNumber(const QString &section, const QString &key, std::int32_t fallback)
{
    // The conversion yields an optional, so a failed one ends in the fallback and a stored 0 stays
    // 0.
    return convert::toInt32(unreadable::checkedText(section, key)).value_or(fallback);
}

} // namespace display_settings

GaugeColours GaugeColours::read()
{
    const QString section = QStringLiteral("Display");
    // Binds the section, leaving each read below a key and its default.
    auto colour = [&](const char *key, std::int32_t fallback) {
        return display_settings::wholeNumber(section, QLatin1String(key), fallback);
    };
    GaugeColours c;
    c.GaugeBack = colour("GaugeBack", kBack);
    c.GaugeDigits = colour("GaugeDigits", kDigits);
    c.GaugeMax = colour("GaugeMax", kMax);
    c.GaugeValue = colour("GaugeValue", kValue);
    c.GaugeName = colour("GaugeName", kName);
    c.GaugeNeedle = colour("GaugeNeedle", kNeedle);
    c.GaugeCircle = colour("GaugeCircle", kCircle);
    c.GaugeTicker = colour("GaugeTicker", kTicker);
    c.GaugeSubTicker = colour("GaugeSubTicker", kSubTicker);
    c.GaugeWindow = colour("GaugeWindow", kWindow);
    c.GaugeRegister = colour("GaugeRegister", kRegister);
    return c;
}
