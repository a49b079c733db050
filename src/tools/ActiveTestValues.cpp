/*
 * Builds the value lists for the active tests, pairing each text the user reads with the byte to
 * be sent, and works out which tests can be offered. Text and byte come from the same loop
 * counter, so they cannot drift apart.
 */
#include "tools/ActiveTestValues.h"

#include "platform/Convert.h"
#include "params/SharedData.h"

#include <QLocale>

namespace acttest {

namespace {

QString signedText(double v)
{
    // Uses the default locale's decimal sign; a negative number brings its own minus, so only the
    // plus is added.
    const QString text = QLocale().toString(v, 'g', 15);
    return v > 0 ? QLatin1Char('+') + text : text;
}

// Negative offsets go out as their two's complement byte.
std::uint8_t signedByte(int v) { return std::uint8_t(v < 0 ? v + 256 : v); }

} // namespace

std::vector<ListEntry> engineTempList(bool fahr)
{
    std::vector<ListEntry> list;
    for (int i = -10; i <= 150; ++i) {
        // Only the text changes with the unit: i = 37 reads 98.6 in Fahrenheit, and the byte is 87
        // either way.
        const QString text = fahr ? QLocale().toString(i * 1.8 + 32, 'g', 15) : QString::number(i);
        list.push_back({text, std::uint8_t(i + 50)});
    }
    return list;
}

std::vector<ListEntry> timingList()
{
    std::vector<ListEntry> list;
    for (int i = -15; i <= 15; ++i)
        if (i != 0)
            list.push_back({signedText(i), signedByte(i)});
    return list;
}

std::vector<ListEntry> valveList()
{
    std::vector<ListEntry> list;
    // 20 percent gives 51, and 100 percent gives 255.
    for (int i = 0; i <= 100; ++i)
        list.push_back({QString::number(i), convert::roundToByte(i * 2.55).value_or(255)});
    return list;
}

std::vector<ListEntry> afBaseList()
{
    std::vector<ListEntry> list;
    for (int i = 75; i <= 125; ++i)
        list.push_back({QString::number(i), std::uint8_t(i)});
    return list;
}

std::vector<ListEntry> injTimingList()
{
    std::vector<ListEntry> list;
    // i = -1 reads -0.5 and goes out as 255.
    for (int i = -30; i <= 30; ++i)
        if (i != 0)
            list.push_back({signedText(i * 0.5), signedByte(i)});
    return list;
}

std::uint8_t cylinderMask(const std::array<bool, 8> &ticked)
{
    std::uint8_t mask = 0;
    // Boxes 0 and 2 ticked give 0x05.
    for (int i = 0; i < 8; ++i)
        if (ticked[std::size_t(i)])
            mask |= std::uint8_t(1u << i);
    return mask;
}

bool offered(int k, bool diesel)
{
    // Must precede the lookup, as a negative k would become a huge index.
    if (k < 0 || k >= kAdjustRegCount)
        return false;
    const bool valid = shared().adjustRegisters()[std::size_t(k)].isValid;
    return k == kGlowRelay ? valid && diesel : valid;
}

} // namespace acttest
