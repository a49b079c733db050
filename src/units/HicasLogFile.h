#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The HICAS log: the data log's layout (logs/DataLogFile.h) with a fixed set of
// columns, the four HICAS values and the six switch states.
namespace hicaslog {

// The column names after "Time"; the speed column by the speed unit at START.
QStringList captions(bool mph);
QString headerLine(bool mph);
// Fields 2 to 11: the values in their default text, the switches "On" / "Off".
QStringList recordFields(const std::array<float, 4> &values, const std::array<bool, 6> &flags);
QString recordLine(std::uint64_t ms, const std::array<float, 4> &values, const std::array<bool, 6> &flags);

} // namespace hicaslog
