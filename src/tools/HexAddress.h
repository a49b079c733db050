#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// Memory addresses as the address boxes hold them: four upper-case hexadecimal digits.
namespace hexaddr {

// The value of exactly four upper-case hexadecimal digits; anything else (a space,
// a lower-case digit, another length) is no address.
std::optional<std::uint16_t> parse(const QString &text);
// The first three characters followed by `digit`, unless the fourth already is `digit`:
// the read-out covers whole 16-byte lines (start ...0, stop ...F).
QString withLastDigit(const QString &text, QChar digit);
// Four upper-case digits, as the settings keep an address.
QString fourDigits(std::uint16_t address);

} // namespace hexaddr
