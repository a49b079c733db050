/*
 * Turns tyre texts into sizes, sizes into circumferences, and two circumferences into the stored
 * speed factor. Format failures stop in parse(), while sizes that give no usable ratio stop in
 * correction().
 */
#include "settings/TyreSize.h"

#include "common/SettingRules.h"
#include "platform/Convert.h"

namespace tyre {

bool isWidth(const QString &text) { return setting_rules::accepts(u"TyreSize", u"Swidth", text); }
bool isTwoDigits(const QString &text) { return setting_rules::accepts(u"TyreSize", u"Shight", text); }

std::optional<Size> parse(const QString &width, const QString &aspect, const QString &rim)
{
    if (!isWidth(width) || !isTwoDigits(aspect) || !isTwoDigits(rim))
        return std::nullopt;
    return Size{width.toInt(), aspect.toInt(), rim.toInt()};
}

double circumference(const Size &size)
{
    // Rim in cm plus two sidewalls, times pi. For 205/55/16: 40.64 + 22.55 = 63.19 cm across,
    // about 198.5 cm around. Against it, 205/60/16 measures 65.24 cm across, so correction() gives
    // 1.03.
    return (size.rim * 2.54 + 2 * (size.width * 0.1) * (size.aspect * 0.01)) * 3.1415;
}

std::optional<float> correction(const Size &oem, const Size &current)
{
    const double c0 = circumference(oem);
    const double c1 = circumference(current);
    if (c0 <= 0 || c1 <= 0)
        return std::nullopt;
    const float ratio = float(c1 / c0);
    const auto rounded = float(convert::roundTo(double(ratio), 2));
    // A current tyre under 1/200 of the OEM one rounds to 0: every speed would read 0.
    if (rounded <= 0)
        return std::nullopt;
    return rounded;
}

QString correctionText(float factor) { return convert::storedText(factor); }

} // namespace tyre
