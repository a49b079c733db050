/*
 * Turns the bytes of a log field into a number and a kept number back into its text. plainDecimal
 * accepts just the strict form that decimalText can give back unchanged, and decimalValue makes a
 * float from the same digits. numberFromBytes tries that form first; a field it refuses is
 * trimmed, rewritten into a local buffer and handed to std::from_chars. numberFromText narrows its
 * text to bytes and goes the same way. The functions share no state beyond constants.
 */
#include "logs/LogNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace logs {
namespace {

// Any 15-digit whole number lies below 2^53, so a double holds it exactly; decimalValue relies on
// this.
constexpr int kMaxDigits = 15;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

// Refuses whatever the three fields of PlainDecimal cannot give back: "+3", ".5", "5." and "007"
// all yield nullopt. "-12,50" becomes mantissa -1250, decimals 2, comma true.
std::optional<PlainDecimal> plainDecimal(const char *text, std::size_t size)
{
    std::size_t i = 0;
    const bool negative = size > 0 && text[0] == '-';
    if (negative)
        i = 1;
    const std::size_t intStart = i;
    std::int64_t m = 0;
    int digits = 0;
    while (i < size && isDigit(text[i])) {
        m = m * 10 + (text[i] - '0');
        ++i;
        // Counted across both sides of the separator, and checked on each digit, so m never grows
        // past 16 digits and cannot overflow.
        if (++digits > kMaxDigits)
            return std::nullopt;
    }
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return std::nullopt;
    PlainDecimal d;
    if (i < size) {
        if (text[i] != '.' && text[i] != ',')
            return std::nullopt;
        d.comma = text[i] == ',';
        ++i;
        const std::size_t fracStart = i;
        while (i < size && isDigit(text[i])) {
            m = m * 10 + (text[i] - '0');
            ++i;
            if (++digits > kMaxDigits)
                return std::nullopt;
        }
        if (i == fracStart || i != size)
            return std::nullopt;
        d.decimals = std::uint8_t(i - fracStart);
    }
    // "-0" would come back as "0".
    if (negative && m == 0)
        return std::nullopt;
    d.mantissa = negative ? -m : m;
    return d;
}

float decimalValue(const PlainDecimal &d)
{
    // Both operands are exact in double, so the quotient is the correctly rounded value.
    if (d.decimals == 0)
        return float(double(d.mantissa));
    return float(double(d.mantissa) / kPowers[d.decimals]);
}

QString decimalText(const PlainDecimal &d)
{
    const std::uint64_t magnitude = d.mantissa < 0 ? std::uint64_t(-d.mantissa) : std::uint64_t(d.mantissa);
    QString digits = QString::number(magnitude);
    if (d.decimals > 0) {
        // Zeros fill up to one digit before the separator: mantissa 5 with 2 decimals becomes
        // "005", then "0.05".
        if (digits.size() < d.decimals + 1)
            digits = QString(d.decimals + 1 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - d.decimals, d.comma ? QLatin1Char(',') : QLatin1Char('.'));
    }
    if (d.mantissa < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

std::optional<float> numberFromBytes(const char *text, std::size_t size, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // The fast road: the writer's own form.
    if (const auto d = plainDecimal(text, size))
        return decimalValue(*d);

    std::size_t b = 0;
    std::size_t e = size;
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    // Each byte taken from the text puts at most one into the buffer, so this limit keeps n within
    // its 408 bytes.
    if (b == e || e - b > 400)
        return std::nullopt;
    char buffer[408];
    std::size_t n = 0;
    std::size_t i = b;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-')
            buffer[n++] = '-';
        // A leading "+" is dropped because from_chars does not accept one.
        ++i;
    }
    int mantissaDigits = 0;
    bool separator = false;
    for (; i < e; ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            ++mantissaDigits;
            buffer[n++] = c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            // from_chars knows "." alone as the separator. A second separator ends the loop and
            // fails the exponent test below, so "1.234,5" is no number.
            buffer[n++] = '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    bool negativeExponent = false;
    if (i < e) {
        if (text[i] != 'e' && text[i] != 'E')
            return std::nullopt;
        buffer[n++] = 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            buffer[n++] = text[i];
            ++i;
        }
        const std::size_t expStart = i;
        while (i < e && isDigit(text[i]))
            buffer[n++] = text[i++];
        if (i == expStart || i != e)
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
    // from_chars reports too large and too small alike, so the exponent's sign decides: "1e-400"
    // gives 0, "1e400" sets tooLarge.
    if (ec == std::errc::result_out_of_range) {
        if (negativeExponent)
            return 0.0f; // too small to tell from zero
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    if (ec != std::errc() || end != buffer + n || !std::isfinite(value))
        return std::nullopt;
    // A number can fit a double and still not a float, such as 1e39.
    if (std::fabs(value) > double(std::numeric_limits<float>::max())) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    return float(value);
}

std::optional<float> numberFromText(QStringView text, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // Only these characters make a number; anything else (letters beyond e, other
    // scripts) is a text, so the narrowing below cannot make a number out of one.
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    return numberFromBytes(bytes.constData(), std::size_t(bytes.size()), tooLarge);
}

} // namespace logs
