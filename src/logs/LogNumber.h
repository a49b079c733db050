#pragma once
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <optional>

// Numbers in log fields. A log does not say which locale wrote it, so "." and "," are both
// read as the decimal separator and neither ever as a group separator.
namespace logs {

// A number exactly as the writer makes it: [-]digits[(.|,)digits], no leading zero before
// another digit, at most 15 digits. Kept as digits so that its text comes back unchanged.
struct PlainDecimal {
    std::int64_t mantissa = 0; // the digits without the separator, signed
    std::uint8_t decimals = 0; // digits after the separator
    bool comma = false;        // the separator was ","
};

std::optional<PlainDecimal> plainDecimal(const char *text, std::size_t size);
float decimalValue(const PlainDecimal &d);
QString decimalText(const PlainDecimal &d);

// Any number: blanks around it, a sign, "." or "," as the decimal separator, an exponent.
// nullopt for anything else; `tooLarge` is set for a number beyond single precision.
std::optional<float> numberFromBytes(const char *text, std::size_t size, bool *tooLarge = nullptr);
std::optional<float> numberFromText(QStringView text, bool *tooLarge = nullptr);

} // namespace logs
