#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The six addresses the map tracer reads, the engine presets that fill them,
// and the checks an address has to pass before it is stored or read.
namespace mappresets {

// In the order of the dialog, the presets and the OK checks.
enum Field { RPMmsb, RPMlsb, TPmsb, Map, TPScale, RPMScale };
constexpr int kFieldCount = 6;

using Addresses = std::array<std::uint16_t, kFieldCount>;

struct Preset {
    const char *name;
    std::array<const char *, kFieldCount> addresses;
};

constexpr int kPresetCount = 22;
const std::array<Preset, kPresetCount> &EcuMapPresets();

inline const QString kSection = QStringLiteral("MapTrace");
// The setting key of a field in section MapTrace.
QString settingKey(Field field);

// Four characters, each an upper-case A to F, a digit or a space: what the dialog's
// pattern lets through.
bool matchesPattern(const QString &text);
// Four hexadecimal digits (either case) as a number; a space or another length is none.
std::optional<std::uint16_t> parse(const QString &text);
// How many bytes the field's table occupies from its address: 256 for the map, 16 for a scale.
int span(Field field);
// The address of a field when it can be read: four hexadecimal digits, and a table that
// ends at FFFF at the latest. `typed` also asks for the dialog's pattern (upper case).
std::optional<std::uint16_t> accepted(Field field, const QString &text, bool typed = true);

struct Check {
    std::optional<Addresses> addresses;
    Field firstBad = RPMmsb; // when there are none
};
// The six texts checked in field order; the first that fails is named.
Check check(const std::array<QString, kFieldCount> &texts, bool typed = true);
// The six stored texts, as the settings hold them.
std::array<QString, kFieldCount> stored();
// Stores the six texts in field order; false when the store could not be written.
bool store(const std::array<QString, kFieldCount> &texts);

// High and low byte of each address, in request order.
std::vector<std::uint8_t> requestList(std::initializer_list<std::uint16_t> addresses);

// The memory-read command byte from Comms\RomComm (one or two hexadecimal digits).
std::optional<std::uint8_t> romCommand();

} // namespace mappresets
