#pragma once
#include <QString>
#include <cstdint>

// Big generated logs for the benchmarks: values as the logger writes them, with a
// state text in every text column.
namespace biglog {

// Records to generate: TORVANE_BENCH_RECORDS when set (CI keeps it small), else `full`.
std::int32_t recordCount(std::int32_t full = 1'000'000);
// Writes the log; false when the file could not be written.
bool write(const QString &path, std::int32_t records, int numericColumns, int textColumns);

// Peak resident memory since the last reset, and the current one, in bytes (0 when the
// system does not tell).
void resetPeakMemory();
std::int64_t peakMemory();
std::int64_t residentMemory();

} // namespace biglog
