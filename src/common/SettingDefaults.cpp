/*
 * Holds the default value of each setting as text, keyed by section and key, and looks single
 * values up. The table is built once and then only read, either whole through settingDefaults() or
 * one value at a time through defaultText(), which scans that same table.
 */
#include "common/SettingDefaults.h"

namespace defaults {
namespace {

// The Innovate port as the port list names the machine's devices. Elsewhere than on Windows
// the ECU link's default port 1 is ttyUSB0: the controller's adapter is the next one.
#ifdef Q_OS_WIN
constexpr const char *kWideBandPortName = "COM1";
#else
// Fills the WBO2 PortName row, the one default that differs between platforms.
constexpr const char *kWideBandPortName = "ttyUSB1";
#endif

} // namespace

const std::vector<SettingDefault> &settingDefaults()
{
    // Values are text, so "0000" keeps its leading zeros and numbers are converted by whoever
    // reads them. A key may recur in other sections: Speed is "9600" in Comms, "0" in Preferences
    // and "110" in Dashboard. The pair of section and key must stay unique, since the lookup stops
    // at the first match.
    static const std::vector<SettingDefault> table = {
        {"Setup", "Gauge0", "0"},        {"Setup", "Gauge1", "6"},
        {"Setup", "Gauge2", "3"},        {"Setup", "Gauge3", "7"},
        {"Setup", "Gauge4", "13"},       {"Setup", "Gauge5", "12"},
        {"Setup", "Gauge6", "20"},       {"Setup", "Gauge7", "15"},
        {"Setup", "Gauge8", "8"},        {"Setup", "Gauge9", "1"},
        {"Setup", "Gauge10", "4"},       {"Setup", "Gauge11", "14"},
        {"Setup", "Register13", "1"},    {"Setup", "Register1E", "1"},
        {"Setup", "Register1F", "1"},    {"Setup", "Register21", "1"},
        {"Comms", "ComPort", "1"},       {"Comms", "ComPortAuto", "1"},
        {"Comms", "Speed", "9600"},      {"Comms", "RomComm", "C9"},
        {"Comms", "ECUid", "EF"},        {"Comms", "ECUidHICAS", "E4"},
        {"Comms", "ECUidAirBag", "DC"},  {"Comms", "OBDIImodel", "0"},
        {"Comms", "AutoConnect", "0"},   {"Comms", "Debug", "0"},
        {"WBO2", "ComPort", "0"},        {"WBO2", "PortName", kWideBandPortName},
        {"WBO2", "Manufacture", "TechEdge"},
        {"Preferences", "Speed", "0"},   {"Preferences", "Temperature", "0"},
        {"Preferences", "TimeCorr", "0"}, {"Preferences", "GaugeDesign", "0"},
        {"Display", "GaugeBack", "0"},   {"Display", "GaugeDigits", "16777215"},
        {"Display", "GaugeMax", "65280"}, {"Display", "GaugeValue", "65280"},
        {"Display", "GaugeName", "16776960"}, {"Display", "GaugeNeedle", "255"},
        {"Display", "GaugeCircle", "16711680"}, {"Display", "GaugeTicker", "65280"},
        {"Display", "GaugeSubTicker", "65280"}, {"Display", "GaugeWarnTicker", "33023"},
        {"Display", "GaugeWindow", "-2147483633"}, {"Display", "GaugeRegister", "-2147483630"},
        {"RomData", "StartAddress", "0000"}, {"RomData", "StopAddress", "7FFF"},
        {"AdrWatch", "Address1", "0000"}, {"AdrWatch", "Address2", "0001"},
        {"AdrWatch", "Address3", "0002"},
        {"MapTrace", "TPmsbAddress", "F777"}, {"MapTrace", "RPMmsbAddress", "F70C"},
        {"MapTrace", "RPMlsbAddress", "F70D"}, {"MapTrace", "MapAddress", "7400"},
        {"MapTrace", "TPscaleAddress", "7AF0"}, {"MapTrace", "RPMscaleAddress", "7B00"},
        {"TyreSize", "Swidth", "205"},   {"TyreSize", "Shight", "55"},
        {"TyreSize", "Ssize", "16"},     {"TyreSize", "Uwidth", "205"},
        {"TyreSize", "Uhight", "55"},    {"TyreSize", "Usize", "16"},
        {"TyreSize", "Correction", "1"},
        {"Dashboard", "Gauge0", "0"},    {"Dashboard", "Gauge1", "6"},
        {"Dashboard", "RPM", "6000"},    {"Dashboard", "Speed", "110"},
        {"Trial", "customSpd", "62"},    {"Trial", "customStart", "40"},
        {"Trial", "customStop", "120"},
        {"ParamSet", "Last", "0"},
        {"Trip", "Cylinder", "1"},       {"Trip", "InjSize", "250"},
        {"Trip", "USgallon", "1"},       {"Trip", "Distance", "0"},
        {"Trip", "Fuel", "0"},
    };
    return table;
}

// Both names must match exactly, including case: "Comms" with "ECUid" gives "EF", while "comms"
// with "ECUid" finds nothing.
QString defaultText(QStringView section, QStringView key)
{
    // A plain scan in table order is enough for a table this short; the text is copied out as
    // Latin-1, so table entries must stay within that character set.
    for (const SettingDefault &row : settingDefaults())
        if (section == QLatin1String(row.section) && key == QLatin1String(row.key))
            return QString::fromLatin1(row.value);
    // An unknown pair gives a null string, not an error. No row has an empty value, so an empty
    // result means the setting has no default here.
    return QString();
}

} // namespace defaults
