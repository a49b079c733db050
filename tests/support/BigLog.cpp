/*
 * Generates large synthetic log files and reads this process's memory figures from Linux's /proc.
 * The writer formats a table of value texts per numeric column first, then assembles records from
 * it in a buffer that goes to disk in chunks, so the whole log is not held in memory. To measure
 * one step's peak, reset the peak before it and read it afterwards.
 */
#include "support/BigLog.h"

#include "logs/DataLogFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace biglog {

std::int32_t recordCount(std::int32_t full)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TORVANE_BENCH_RECORDS", &ok);
    // Unset, non-numeric, zero or negative settings fall back to full.
    return ok && n > 0 ? n : full;
}

bool write(const QString &path, std::int32_t records, int numericColumns, int textColumns)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QStringList captions;
    for (int c = 0; c < numericColumns; ++c)
        captions << QStringLiteral("Value %1").arg(c + 1);
    for (int c = 0; c < textColumns; ++c)
        captions << QStringLiteral("Switch %1").arg(c + 1);
    QByteArray out = datalog::headerLine(captions).toLatin1() + "\r\n";

    // A table of writer-made texts per column, walked slowly so that traces look like data.
    constexpr int kValues = 1024;
    std::vector<std::vector<QByteArray>> values(static_cast<std::size_t>(numericColumns));
    for (int c = 0; c < numericColumns; ++c) {
        const float scale = float(c % 4 == 0 ? 8000 : c % 4 == 1 ? 120 : c % 4 == 2 ? 16 : 1);
        for (int k = 0; k < kValues; ++k) {
            // Values stay within 5% to 95% of scale, so 8000 gives about 400 to 7600; whole sine
            // cycles let the table wrap without a jump.
            const float v = scale * (0.5f + 0.45f * float(std::sin(k * 6.2831853 / kValues * (1 + c % 3))));
            values[std::size_t(c)].push_back(datalog::valueText(c % 4 == 0 ? float(int(v)) : v).toLatin1());
        }
    }
    const QByteArray states[] = {"On", "Off", "High", "Low"};
    // The fixed seed makes repeated runs produce the same walk.
    QRandomGenerator random(7);
    std::vector<int> walk(std::size_t(numericColumns), 0);
    for (std::int32_t r = 0; r < records; ++r) {
        // Widening before multiplying avoids 32-bit overflow beyond about 34 million records.
        out += datalog::timeStamp(std::uint64_t(r) * 63).toLatin1();
        for (int c = 0; c < numericColumns; ++c) {
            int &k = walk[std::size_t(c)];
            k = (k + 1 + int(random.bounded(3))) % kValues;
            out += ", ";
            out += values[std::size_t(c)][std::size_t(k)];
        }
        for (int c = 0; c < textColumns; ++c) {
            out += ", ";
            // Even columns alternate On/Off and odd ones High/Low; column 0 flips every 50
            // records, column 1 every 57.
            out += states[((r / (50 + c * 7)) % 2) + (c % 2) * 2];
        }
        out += "\r\n";
        if (out.size() > (1 << 22)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    return file.write(out) == out.size() && file.flush();
}

namespace {
std::int64_t statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    // For "VmRSS:  2048 kB", stoll skips the padding, stops at the unit, and the result is 2097152
    // bytes.
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return 0;
}
} // namespace

void resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 makes the kernel lower VmHWM to the current resident size.
    clear << "5";
}

std::int64_t peakMemory() { return statusKb("VmHWM"); }
std::int64_t residentMemory() { return statusKb("VmRSS"); }

} // namespace biglog
