#include "common/SettingRules.h"

#include "platform/Convert.h"

#include <cmath>

namespace setting_rules {
namespace {

using Rule = bool (*)(const QString &);

// Exactly `count` ASCII digits: what a box of that many characters, checked digit by digit, takes.
bool digits(const QString &text, int count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A whole number (as the store keeps numbers: "." or "," as the point) from low to high.
bool wholeIn(const QString &text, int low, int high)
{
    const auto value = convert::storedInt32(text);
    return value && *value >= low && *value <= high;
}

bool hexDigits(const QString &text, int count, bool upperOnly)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text) {
        const QChar u = upperOnly ? c : c.toUpper();
        const bool ok = (u >= QLatin1Char('0') && u <= QLatin1Char('9')) || (u >= QLatin1Char('A') && u <= QLatin1Char('F'));
        if (!ok)
            return false;
    }
    return true;
}

// A catalogue index the parameter lists offer: 0 to 24 and 28 to 41 (25 to 27 are the
// HICAS entries, never shown on an engine gauge).
bool cell(const QString &text)
{
    const auto value = convert::storedByte(text);
    return value && *value <= 41 && (*value < 25 || *value > 27);
}
bool flag(const QString &text) { return wholeIn(text, 0, 1); }
// A check box as stored: 0 unticked, 1 ticked, 2 greyed.
bool boxValue(const QString &text) { return wholeIn(text, 0, 2); }
bool portNumber(const QString &text) { return convert::toInt16(text).has_value(); }
bool hexByte(const QString &text) { return hexDigits(text, 2, false); }
bool speedUnit(const QString &text) { return flag(text); }
bool timingCorrection(const QString &text) { return wholeIn(text, -60, 60); }

// 0xBBGGRR, or a system colour: the top bit set and its index (0 to 24) in the low byte.
bool colour(const QString &text)
{
    const auto value = convert::storedInt32(text);
    if (!value)
        return false;
    if (*value >= 0)
        return *value <= 0xFFFFFF;
    const std::uint32_t bits = std::uint32_t(*value);
    return (bits & 0xFFFFFF00u) == 0x80000000u && (bits & 0xFFu) <= 24;
}

// Four upper-case hexadecimal digits, as the address boxes take them.
bool address(const QString &text) { return hexDigits(text, 4, true); }
// A map-tracing address: four hexadecimal digits, and a table that does not run past FFFF.
bool tracedAddress(const QString &text, int span)
{
    const auto value = hexDigits(text, 4, false) ? convert::fromHex(text, 4) : std::nullopt;
    return value && int(*value) + span - 1 <= 0xFFFF;
}
bool tracedByte(const QString &text) { return tracedAddress(text, 1); }
bool tracedScale(const QString &text) { return tracedAddress(text, 16); }
bool tracedMap(const QString &text) { return tracedAddress(text, 256); }

bool tyreWidth(const QString &text) { return digits(text, 3); }
bool tyreTwoDigits(const QString &text) { return digits(text, 2); }
// A ratio the preferences dialog works out: rounded to two decimals and never 0, and at most
// the largest tyre its boxes take (999/99 R99) over the smallest with a circumference
// (001/01 R00), about 224,600.
bool speedCorrection(const QString &text)
{
    constexpr double largest = 99 * 2.54 + 2 * (999 * 0.1) * (99 * 0.01);
    constexpr double smallest = 2 * (1 * 0.1) * (1 * 0.01);
    const auto value = convert::storedDouble(text);
    return value && *value >= 0.01 && *value <= std::ceil(largest / smallest);
}

bool rpmLimit(const QString &text) { return digits(text, 4); }
bool speedLimit(const QString &text) { return digits(text, 2) || digits(text, 3); }
bool trialSpeed(const QString &text) { return digits(text, 1) || digits(text, 2) || digits(text, 3); }
bool lastParameter(const QString &text) { return wholeIn(text, 0, 41); }
bool cylinders(const QString &text) { return wholeIn(text, 0, 2); }
// Three digits, as the box takes them, and some fuel to divide the distance by.
bool injectorSize(const QString &text) { return digits(text, 3) && text != QLatin1String("000"); }
bool tripTotal(const QString &text)
{
    const auto value = convert::storedDouble(text);
    return value && *value >= 0;
}

struct Row {
    const char *section;
    const char *key; // a key ending in '#' stands for that name followed by a number
    Rule rule;
};

const Row kRows[] = {
    {"Setup", "Gauge#", &cell},
    {"Setup", "Register13", &flag},
    {"Setup", "Register1E", &flag},
    {"Setup", "Register1F", &flag},
    {"Setup", "Register21", &flag},
    {"Comms", "ComPort", &portNumber},
    {"Comms", "ComPortAuto", &boxValue},
    {"Comms", "Speed", &isPortSpeed},
    {"Comms", "RomComm", &hexByte},
    {"Comms", "ECUid", &hexByte},
    {"Comms", "ECUidHICAS", &hexByte},
    {"Comms", "ECUidAirBag", &hexByte},
    {"Comms", "OBDIImodel", &boxValue},
    {"Comms", "AutoConnect", &boxValue},
    {"Comms", "Debug", &boxValue},
    {"Comms", "UnitMayAwaitValue", &flag},
    {"WBO2", "ComPort", &portNumber},
    {"Preferences", "Speed", &speedUnit},
    {"Preferences", "Temperature", &flag},
    {"Preferences", "TimeCorr", &timingCorrection},
    {"Preferences", "GaugeDesign", &flag},
    {"Display", "GaugeBack", &colour},
    {"Display", "GaugeDigits", &colour},
    {"Display", "GaugeMax", &colour},
    {"Display", "GaugeValue", &colour},
    {"Display", "GaugeName", &colour},
    {"Display", "GaugeNeedle", &colour},
    {"Display", "GaugeCircle", &colour},
    {"Display", "GaugeTicker", &colour},
    {"Display", "GaugeSubTicker", &colour},
    {"Display", "GaugeWarnTicker", &colour},
    {"Display", "GaugeWindow", &colour},
    {"Display", "GaugeRegister", &colour},
    {"RomData", "StartAddress", &address},
    {"RomData", "StopAddress", &address},
    {"AdrWatch", "Address#", &address},
    {"MapTrace", "TPmsbAddress", &tracedByte},
    {"MapTrace", "RPMmsbAddress", &tracedByte},
    {"MapTrace", "RPMlsbAddress", &tracedByte},
    {"MapTrace", "MapAddress", &tracedMap},
    {"MapTrace", "TPscaleAddress", &tracedScale},
    {"MapTrace", "RPMscaleAddress", &tracedScale},
    {"TyreSize", "Swidth", &tyreWidth},
    {"TyreSize", "Shight", &tyreTwoDigits},
    {"TyreSize", "Ssize", &tyreTwoDigits},
    {"TyreSize", "Uwidth", &tyreWidth},
    {"TyreSize", "Uhight", &tyreTwoDigits},
    {"TyreSize", "Usize", &tyreTwoDigits},
    {"TyreSize", "Correction", &speedCorrection},
    {"Dashboard", "Gauge0", &cell},
    {"Dashboard", "Gauge1", &cell},
    {"Dashboard", "RPM", &rpmLimit},
    {"Dashboard", "Speed", &speedLimit},
    {"Trial", "customSpd", &trialSpeed},
    {"Trial", "customStart", &trialSpeed},
    {"Trial", "customStop", &trialSpeed},
    {"ParamSet", "Last", &lastParameter},
    {"Trip", "Cylinder", &cylinders},
    {"Trip", "InjSize", &injectorSize},
    {"Trip", "USgallon", &flag},
    {"Trip", "Distance", &tripTotal},
    {"Trip", "Fuel", &tripTotal},
    {"DataLog", "Param#", &flag},
    {"DataLog", "Reg#", &flag},
};

bool keyMatches(const char *pattern, QStringView key)
{
    const QLatin1String name(pattern);
    if (!name.endsWith(QLatin1Char('#')))
        return key == name;
    const QLatin1String stem = name.chopped(1);
    if (!key.startsWith(stem) || key.size() == stem.size())
        return false;
    for (const QChar c : key.mid(stem.size()))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool accepts(QStringView section, QStringView key, const QString &text)
{
    for (const Row &row : kRows)
        if (section == QLatin1String(row.section) && keyMatches(row.key, key))
            return !row.rule || row.rule(text);
    return true;
}

const QStringList &sections()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Row &row : kRows)
            if (!list.contains(QLatin1String(row.section)))
                list << QLatin1String(row.section);
        return list;
    }();
    return names;
}

const std::vector<int> &portSpeeds()
{
    // The standard rates a serial adapter takes that the five-character field can hold (the
    // Windows rates 14400, 28800 and 56000 among them: a file from there may hold one).
    static const std::vector<int> speeds{110,   300,   600,   1200,  2400,  4800, 9600,
                                         14400, 19200, 28800, 38400, 56000, 57600};
    return speeds;
}

QString portSpeedList()
{
    QStringList texts;
    for (const int speed : portSpeeds())
        texts << QString::number(speed);
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

bool isPortSpeed(const QString &text)
{
    // A fast adapter's 115200 cannot be typed into the five-character field, but a stored one
    // is shown and kept as it stands: the port takes it.
    if (text == QLatin1String("115200"))
        return true;
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int speed = text.toInt();
    for (const int allowed : portSpeeds())
        if (speed == allowed && text == QString::number(allowed))
            return true;
    return false;
}

} // namespace setting_rules
