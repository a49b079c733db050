#include "common/SettingRules.h"

#include "platform/Convert.h"

#include <cmath>
#include <limits>

namespace setting_rules {

std::optional<std::int32_t> wholeNumber(const QString &text)
{
    // Digits alone, as the program writes whole numbers. Rounded, 0.6 would read as 1 and switch
    // a unit the user never chose; and "1,000" is no thousand where "," is the decimal point.
    const qsizetype start = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (text.size() == start || text.size() - start > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (text.startsWith(QLatin1Char('-')))
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

std::optional<int> portNumber(const QString &text)
{
    // Digits only, as the two-character port field takes them: "1.0", "+1" or " 1" were
    // never saved by the dialog.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return text.toInt();
}

bool isPortNumber(const QString &text) { return portNumber(text).has_value(); }

std::optional<std::uint16_t> hexAddress(const QString &text)
{
    if (text.size() != 4)
        return std::nullopt;
    std::uint16_t value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        value = std::uint16_t(value * 16 + digit);
    }
    return value;
}

bool samePort(const QString &a, const QString &b)
{
    const auto first = portNumber(a), second = portNumber(b);
    return first && second ? *first == *second : a == b;
}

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

// A whole number from low to high.
bool wholeIn(const QString &text, int low, int high)
{
    const auto value = wholeNumber(text);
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
    const auto value = wholeNumber(text);
    return value && *value >= 0 && *value <= 41 && (*value < 25 || *value > 27);
}
bool flag(const QString &text) { return wholeIn(text, 0, 1); }
// A check box as stored: 0 unticked, 1 ticked, 2 greyed.
bool boxValue(const QString &text) { return wholeIn(text, 0, 2); }
bool hexByte(const QString &text) { return hexDigits(text, 2, false); }
bool speedUnit(const QString &text) { return flag(text); }
bool timingCorrection(const QString &text) { return wholeIn(text, -60, 60); }

// 0xBBGGRR, or a system colour: the top bit set and its index (0 to 24) in the low byte.
bool colour(const QString &text)
{
    const auto value = wholeNumber(text);
    if (!value)
        return false;
    if (*value >= 0)
        return *value <= 0xFFFFFF;
    const std::uint32_t bits = std::uint32_t(*value);
    return (bits & 0xFFFFFF00u) == 0x80000000u && (bits & 0xFFu) <= 24;
}

bool address(const QString &text) { return hexAddress(text).has_value(); }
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
// Only the two makers the communication dialog offers: any other text was never saved by it.
bool wideBandMaker(const QString &text)
{
    return text == QLatin1String("TechEdge") || text == QLatin1String("Innovate");
}

// Where the user sets a value: the menu path of the dialog or window that saves it.
constexpr const char *kDataDisplay = "Settings > Data Display ECM";
constexpr const char *kCommunication = "Settings > Communication";
constexpr const char *kPreferences = "Settings > Preferences";
constexpr const char *kColours = "Settings > Classic Gauge Colours";
constexpr const char *kDashboard = "Settings > Dashboard ECM";
constexpr const char *kParameters = "Settings > Parameter Settings";
constexpr const char *kRomData = "ECM > Rom Data";
constexpr const char *kAddressWatch = "ECM > Address Watch";
constexpr const char *kMapTrace = "ECM > Map Trace";
constexpr const char *kTimeTrial = "ECM > Time Trial";
constexpr const char *kTripReset = "ECM > Trip Computer, Reset";
constexpr const char *kDataLogging = "ECM > Data Logging";

struct Row {
    const char *section;
    const char *key; // a key ending in '#' stands for that name followed by a number
    Rule rule;
    const char *where = nullptr; // nullptr: no window edits it, only the settings file
};

const Row kRows[] = {
    {"Setup", "Gauge#", &cell, kDataDisplay},
    {"Setup", "Register13", &flag, kDataDisplay},
    {"Setup", "Register1E", &flag, kDataDisplay},
    {"Setup", "Register1F", &flag, kDataDisplay},
    {"Setup", "Register21", &flag, kDataDisplay},
    {"Comms", "ComPort", &isPortNumber, kCommunication},
    {"Comms", "ComPortAuto", &boxValue, kCommunication},
    {"Comms", "Speed", &isPortSpeed, kCommunication},
    {"Comms", "RomComm", &hexByte, kCommunication},
    {"Comms", "ECUid", &hexByte, kCommunication},
    {"Comms", "ECUidHICAS", &hexByte, kCommunication},
    {"Comms", "ECUidAirBag", &hexByte, kCommunication},
    {"Comms", "OBDIImodel", &boxValue, kCommunication},
    {"Comms", "AutoConnect", &boxValue, kCommunication},
    {"Comms", "Debug", &boxValue, kCommunication},
    {"Comms", "UnitMayAwaitValue", &flag},
    {"WBO2", "ComPort", &isPortNumber, kCommunication},
    {"WBO2", "Manufacture", &wideBandMaker, kCommunication},
    {"Preferences", "Speed", &speedUnit, kPreferences},
    {"Preferences", "Temperature", &flag, kPreferences},
    {"Preferences", "TimeCorr", &timingCorrection, kPreferences},
    {"Preferences", "GaugeDesign", &flag, kPreferences},
    {"Display", "GaugeBack", &colour, kColours},
    {"Display", "GaugeDigits", &colour, kColours},
    {"Display", "GaugeMax", &colour, kColours},
    {"Display", "GaugeValue", &colour, kColours},
    {"Display", "GaugeName", &colour, kColours},
    {"Display", "GaugeNeedle", &colour, kColours},
    {"Display", "GaugeCircle", &colour, kColours},
    {"Display", "GaugeTicker", &colour, kColours},
    {"Display", "GaugeSubTicker", &colour, kColours},
    {"Display", "GaugeWarnTicker", &colour, kColours},
    {"Display", "GaugeWindow", &colour, kColours},
    {"Display", "GaugeRegister", &colour, kColours},
    {"RomData", "StartAddress", &address, kRomData},
    {"RomData", "StopAddress", &address, kRomData},
    {"AdrWatch", "Address#", &address, kAddressWatch},
    {"MapTrace", "TPmsbAddress", &tracedByte, kMapTrace},
    {"MapTrace", "RPMmsbAddress", &tracedByte, kMapTrace},
    {"MapTrace", "RPMlsbAddress", &tracedByte, kMapTrace},
    {"MapTrace", "MapAddress", &tracedMap, kMapTrace},
    {"MapTrace", "TPscaleAddress", &tracedScale, kMapTrace},
    {"MapTrace", "RPMscaleAddress", &tracedScale, kMapTrace},
    {"TyreSize", "Swidth", &tyreWidth, kPreferences},
    {"TyreSize", "Shight", &tyreTwoDigits, kPreferences},
    {"TyreSize", "Ssize", &tyreTwoDigits, kPreferences},
    {"TyreSize", "Uwidth", &tyreWidth, kPreferences},
    {"TyreSize", "Uhight", &tyreTwoDigits, kPreferences},
    {"TyreSize", "Usize", &tyreTwoDigits, kPreferences},
    {"TyreSize", "Correction", &speedCorrection, kPreferences},
    {"Dashboard", "Gauge0", &cell, kDashboard},
    {"Dashboard", "Gauge1", &cell, kDashboard},
    {"Dashboard", "RPM", &rpmLimit, kDashboard},
    {"Dashboard", "Speed", &speedLimit, kDashboard},
    {"Trial", "customSpd", &trialSpeed, kTimeTrial},
    {"Trial", "customStart", &trialSpeed, kTimeTrial},
    {"Trial", "customStop", &trialSpeed, kTimeTrial},
    {"ParamSet", "Last", &lastParameter, kParameters},
    {"Trip", "Cylinder", &cylinders, kPreferences},
    {"Trip", "InjSize", &injectorSize, kPreferences},
    {"Trip", "USgallon", &flag, kPreferences},
    {"Trip", "Distance", &tripTotal, kTripReset},
    {"Trip", "Fuel", &tripTotal, kTripReset},
    {"DataLog", "Param#", &flag, kDataLogging},
    {"DataLog", "Reg#", &flag, kDataLogging},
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

QString editedIn(QStringView section, QStringView key)
{
    // The per-parameter sections ("Param5", "Param5f", ...) hold what that dialog saves.
    if (section.startsWith(QLatin1String("Param")) && section.size() > 5 && section[5].isDigit())
        return QString::fromLatin1(kParameters);
    for (const Row &row : kRows)
        if (section == QLatin1String(row.section) && keyMatches(row.key, key))
            return row.where ? QString::fromLatin1(row.where) : QString();
    return QString();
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
