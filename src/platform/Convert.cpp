/*
 * Converts between text and numbers in two families: one reads and writes through the user's
 * locale, the other is for stored values and takes either a comma or a point as the decimal point
 * before it falls back on the locale. The integer readers parse a double first and then pass it
 * through roundInto, so "2.5" is accepted and becomes 2. A failure travels up through the wrappers
 * as an empty optional. The display functions round with roundTo before they format.
 */
#include "platform/Convert.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace convert {
namespace {

// Rejecting group separators makes "1,234" fail under an English locale instead of reading as
// 1234.
QLocale userLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

template <class T>
std::optional<T> roundInto(double value)
{
    // NaN would pass both range comparisons below and reach a cast that is undefined for it.
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default rounding mode is half to even
    // The range is tested after rounding: for a byte 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and gives no value.
    if (rounded < double(std::numeric_limits<T>::min()) || rounded > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(rounded);
}

} // namespace

std::optional<double> toDouble(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = userLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> toDoubleAnyPoint(const QString &text)
{
    QString plain = text.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    // "1,234.5" has become "1.234.5" here and fails on its second point, while "1,234" reads as
    // 1.234. The pattern also keeps out exponents and words such as "inf" before the locale parser
    // sees them.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!pattern.match(plain).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> storedDouble(const QString &text)
{
    // The order decides the meaning: "1.500" is 1.5 even where the locale groups with points. Only
    // text the pattern refuses, such as one with an exponent, reaches the locale.
    if (const auto value = toDoubleAnyPoint(text))
        return value;
    return toDouble(text);
}

std::optional<float> storedSingle(const QString &text)
{
    const auto value = storedDouble(text);
    // Checked before narrowing, because converting a double beyond the float range is undefined;
    // 1e39 gives no value.
    if (!value || std::fabs(*value) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<std::uint8_t> storedByte(const QString &text)
{
    const auto value = storedDouble(text);
    return value ? roundToByte(*value) : std::nullopt;
}

std::optional<std::int16_t> storedInt16(const QString &text)
{
    const auto value = storedDouble(text);
    return value ? roundToInt16(*value) : std::nullopt;
}

std::optional<std::int32_t> storedInt32(const QString &text)
{
    const auto value = storedDouble(text);
    return value ? roundToInt32(*value) : std::nullopt;
}

namespace {

// The shortest fixed-point text that reads back as the same value, in ASCII whatever the
// locale; + 0 drops the sign of -0.
template <class T>
QString shortestText(T value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Fixed form writes out every place: the largest double has 309 digits before the point and
    // the smallest needs over 320 characters.
    char text[400];
    // T(0) keeps a float a float, so the shortest digits are chosen for single precision.
    const auto end = std::to_chars(text, text + sizeof text, value + T(0), std::chars_format::fixed);
    return end.ec == std::errc() ? QString::fromLatin1(text, end.ptr - text) : QStringLiteral("0");
}

} // namespace

QString storedText(double value) { return shortestText(value); }

QString storedText(float value) { return shortestText(value); }

std::optional<float> toSingle(const QString &text)
{
    const auto value = toDouble(text);
    if (!value || std::fabs(*value) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<std::uint8_t> roundToByte(double value) { return roundInto<std::uint8_t>(value); }
std::optional<std::int16_t> roundToInt16(double value) { return roundInto<std::int16_t>(value); }
std::optional<std::int32_t> roundToInt32(double value) { return roundInto<std::int32_t>(value); }

std::optional<std::uint8_t> toByte(const QString &text)
{
    const auto value = toDouble(text);
    return value ? roundToByte(*value) : std::nullopt;
}

std::optional<std::int16_t> toInt16(const QString &text)
{
    const auto value = toDouble(text);
    return value ? roundToInt16(*value) : std::nullopt;
}

std::optional<std::int32_t> toInt32(const QString &text)
{
    const auto value = toDouble(text);
    return value ? roundToInt32(*value) : std::nullopt;
}

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Rounding down also holds for negatives: -12.5 has floor -13, which is odd, so -12 is taken.
    const double floor = std::floor(scaled);
    // A value that is a half in decimal (0.125 to 2 places) is rarely exact in binary: treat
    // anything within a hair of the half as the half, and round it to the even neighbour.
    if (std::fabs(scaled - floor - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)))
        return (std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0) / scale;
    // Halves were settled above, so std::round's own rule of half away from zero never decides.
    return std::round(scaled) / scale;
}

std::optional<std::uint32_t> fromHex(const QString &text, int maxDigits)
{
    const QString trimmed = text.trimmed();
    // Eight digits fill 32 bits; with a larger limit the leading digits would be shifted out of
    // value.
    if (trimmed.isEmpty() || trimmed.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QChar c : trimmed) {
        // The position in the string is the digit's value, so "1f" gives 1 * 16 + 15 = 31. A sign
        // or an "x" is not found and ends the parse.
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

QString toHex(std::uint32_t value) { return QString::number(value, 16).toUpper(); }

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

std::optional<bool> toBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Neither word matched, so a stored number decides: "-1" is true and "0,0" is false.
    const auto value = storedDouble(trimmed);
    if (!value)
        return std::nullopt;
    return *value != 0.0;
}

QString generalText(float value)
{
    return userLocale().toString(double(value), 'g', 7);
}

QString generalText(double value)
{
    return userLocale().toString(value, 'g', 15);
}

namespace {

// Every whole number up to 2^24 is held exactly in single precision; from there on, not every one.
constexpr double kExactWholeLimit = 16777216.0;

// NaN fails the first test and infinity the second, so a value that passes can be cast to an
// integer.
bool exactWhole(double value) { return value == std::trunc(value) && std::fabs(value) < kExactWholeLimit; }

// Leading zeros are skipped across the decimal point but later zeros count: "0.0123" has 3 digits,
// "100.50" has 5 and "0.00" has none.
int significantDigits(const QString &text)
{
    int count = 0;
    bool leading = true;
    for (const QChar ch : text) {
        if (!ch.isDigit())
            continue;
        if (leading && ch == QLatin1Char('0'))
            continue;
        leading = false;
        ++count;
    }
    return count;
}

} // namespace

QString readingText(float value, int places)
{
    const double v = value;
    if (places >= 0 && places <= 2 && std::isfinite(v)) {
        double rounded = roundTo(v, places);
        if (rounded == 0)
            rounded = 0; // no "-0" for a small negative reading
        const QString text = userLocale().toString(rounded, 'f', places);
        // The printed text is counted because rounding can add a digit: 99999.996 to 2 places
        // prints as "100000.00", eight digits, and goes on to the plain form.
        if (exactWhole(v) || significantDigits(text) <= 7)
            return text;
    }
    // Seven digits would turn 12345678 into 12345680, so an exact whole number skips plainText.
    if (exactWhole(v))
        return userLocale().toString(qlonglong(v));
    return plainText(v, 7);
}

QString plainText(double value, int digits) { return plainText(value, digits, userLocale()); }

QString plainText(double value, int digits, const QLocale &locale)
{
    constexpr double kPlainLimit = 1e15;
    constexpr int kMostDecimals = 12;
    if (!std::isfinite(value) || std::fabs(value) >= kPlainLimit)
        return locale.toString(value, 'g', digits);
    // The logarithm of zero is minus infinity, which cannot be cast to int below.
    if (value == 0)
        return locale.toString(0);
    digits = std::max(1, digits);
    // Rounded to its significant digits first: the order of magnitude may move up by one.
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    // With 7 digits, 123456792 has magnitude 8 and is rounded in units of 100: 1234567.92 becomes
    // 1234568, then 123456800.
    double rounded = roundTo(value / std::pow(10.0, magnitude - digits + 1), 0) * std::pow(10.0, magnitude - digits + 1);
    if (rounded == 0)
        rounded = 0; // no "-0"
    // For 0.0123 with 7 digits the magnitude is -2, giving 8 decimals and "0.01230000" before
    // trimming. A magnitude of 8 would give -2, so it is clamped to 0.
    const int decimals = std::clamp(digits - 1 - magnitude, 0, kMostDecimals);
    QString text = locale.toString(rounded, 'f', decimals);
    // Without decimals the trailing zeros belong to the number: "100" must not become "1".
    if (decimals > 0) {
        // No trailing zeros, nor a point with nothing after it.
        const QString zero = locale.zeroDigit();
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(locale.decimalPoint()))
            text.chop(locale.decimalPoint().size());
        // A negative value too small for the twelve decimals can be trimmed down to "-0".
        if (text == locale.negativeSign() + zero)
            text = zero;
    }
    return text;
}

} // namespace convert
