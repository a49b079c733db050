#pragma once
#include <QString>
#include <cstdint>
#include <optional>

class QLocale;

// Text and number conversions as the program's settings and files use them.
// Decimal texts use the user's locale; integers are rounded half to even;
// an empty text, a non-number or an overflow gives no value.
namespace convert {

std::optional<double> toDouble(const QString &text);
// A stored decimal that may have been written under another locale: "." and ","
// both read as the decimal point, never as a group separator; no exponent.
std::optional<double> toDoubleAnyPoint(const QString &text);
// A number from the settings store, which may have been written under any locale: "."
// or "," as the decimal point (as toDoubleAnyPoint), or else as the user's locale writes it.
std::optional<double> storedDouble(const QString &text);
std::optional<float> storedSingle(const QString &text);
std::optional<std::uint8_t> storedByte(const QString &text);
std::optional<std::int16_t> storedInt16(const QString &text);
std::optional<std::int32_t> storedInt32(const QString &text);
// A number as the settings store keeps it, readable under every locale: ASCII digits,
// "." as the decimal point, no grouping and no exponent ("1.02", "1.5", "-50").
QString storedText(double value);
// The same with the shortest text that reads back as the same single ("1.02", not "1.0199999...").
QString storedText(float value);
std::optional<float> toSingle(const QString &text);
std::optional<std::uint8_t> toByte(const QString &text);
std::optional<std::int16_t> toInt16(const QString &text);
std::optional<std::int32_t> toInt32(const QString &text);

// Rounds half to even into the range of the target type.
std::optional<std::uint8_t> roundToByte(double value);
std::optional<std::int16_t> roundToInt16(double value);
std::optional<std::int32_t> roundToInt32(double value);
// Rounds to a number of decimals, half to even on the decimal value.
double roundTo(double value, int decimals);

// Hexadecimal digits (no prefix, case-insensitive) to a number; at most `maxDigits` digits.
std::optional<std::uint32_t> fromHex(const QString &text, int maxDigits = 8);
// Upper-case hexadecimal text without leading zeros ("0" for zero).
QString toHex(std::uint32_t value);

// "True" / "False", and back (also accepts a number: non-zero = True).
QString boolText(bool value);
std::optional<bool> toBool(const QString &text);

// General number format of a single-precision value: at most 7 significant
// digits, no trailing zeros, the locale's decimal separator, no grouping.
QString generalText(float value);
// The same for a double (at most 15 significant digits).
QString generalText(double value);

// A gauge reading as text, never with a digit that single precision does not hold (a logged
// 123456789 is held as 123456792): with `places` decimals (0 to 2) where the text keeps within
// seven significant digits or the reading is a whole number held exactly; otherwise, and for
// any other count of places, in plain form with at most seven significant digits, where a whole
// number held exactly is written out whole. Plain form whatever the size, so the readings of
// one column never change notation: "12345678", "123456800" (not "1.234568e+08"), "0.00001".
// Only beyond 10^15, far past any scale, does the exponent form take over.
QString readingText(float value, int places);
// The plain form of readingText: at most `digits` significant digits, no trailing zeros, never
// an exponent below 10^15 (at most 12 decimals: smaller readings round to 0).
QString plainText(double value, int digits);
QString plainText(double value, int digits, const QLocale &locale);

} // namespace convert
