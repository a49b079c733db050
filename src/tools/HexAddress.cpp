/*
 * Checks, adjusts and formats the text of four-digit hexadecimal addresses.
 */
#include "tools/HexAddress.h"

#include "common/SettingRules.h"

namespace hexaddr {

std::optional<std::uint16_t> parse(const QString &text) { return setting_rules::hexAddress(text); }

QString withLastDigit(const QString &text, QChar digit)
{
    if (text.size() >= 4 && text.at(3) == digit)
        return text;
    // Short text is not padded: "12" with F gives "12F".
    return text.left(3) + digit;
}

QString fourDigits(std::uint16_t address)
{
    // Pads with zeros: 0x1A becomes "001A".
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace hexaddr
