#include "tools/HexAddress.h"

namespace hexaddr {

std::optional<std::uint16_t> parse(const QString &text)
{
    if (text.size() != 4)
        return std::nullopt;
    std::uint16_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        value = std::uint16_t(value * 16 + digit);
    }
    return value;
}

QString withLastDigit(const QString &text, QChar digit)
{
    if (text.size() >= 4 && text.at(3) == digit)
        return text;
    return text.left(3) + digit;
}

QString fourDigits(std::uint16_t address)
{
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace hexaddr
