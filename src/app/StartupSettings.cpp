#include "app/StartupSettings.h"

#include "common/Convert.h"
#include "common/Failure.h"
#include "common/SharedData.h"
#include "lang/Texts.h"
#include "platform/SettingsStore.h"

namespace startup {

const std::vector<SettingDefault> &settingDefaults()
{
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
        {"WBO2", "ComPort", "0"},        {"WBO2", "PortName", "COM1"},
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

bool writeDefaults(const QString &programFolder)
{
    for (const SettingDefault &row : settingDefaults()) {
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        const QString value = settings::read(section, key);
        // The debug log lasts one run: "1" is switched off again at every start.
        const bool isDebug = section == QLatin1String("Comms") && key == QLatin1String("Debug");
        const bool rewrite = value.isEmpty() || (isDebug && value == QLatin1String("1"));
        if (rewrite && !settings::write(section, key, QString::fromLatin1(row.value)))
            return false;
    }
    if (settings::read(QStringLiteral("Lang"), QStringLiteral("File")).isEmpty())
        return settings::write(QStringLiteral("Lang"), QStringLiteral("File"),
                               programFolder + QStringLiteral("/English.lang"));
    return true;
}

bool readPreferences(StatusPanels &panels)
{
    SharedData &d = shared();
    auto readText = [](const char *section, const char *key) {
        return settings::read(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    return guarded([&] {
        d.SpeedCorrect = need(convert::toSingle(readText("TyreSize", "Correction")));
        panels[0] = langText(texts::PanelSpeedCorrection) + convert::generalText(d.SpeedCorrect);

        d.ComPortAuto = need(convert::toDouble(readText("Comms", "ComPortAuto"))) == 1.0;
        const QString speed = readText("Comms", "Speed");
        panels[1] = d.ComPortAuto ? QStringLiteral("Auto - ") + speed
                                  : readText("Comms", "ComPort") + QStringLiteral(" - ") + speed;

        d.mph = need(convert::toDouble(readText("Preferences", "Speed"))) != 0.0;
        panels[2] = d.mph ? langText(texts::PanelMph) : langText(texts::PanelKph);

        d.fahr = need(convert::toDouble(readText("Preferences", "Temperature"))) != 0.0;
        panels[3] = d.fahr ? langText(texts::PanelFahrenheit) : langText(texts::PanelCelsius);

        d.TimingCorrection = need(convert::toInt16(readText("Preferences", "TimeCorr")));
        d.Modern = need(convert::toDouble(readText("Preferences", "GaugeDesign"))) != 0.0;
        d.OBDIImodel = need(convert::toDouble(readText("Comms", "OBDIImodel"))) != 0.0;
    });
}

std::optional<bool> autoConnectWanted()
{
    const auto value = convert::toDouble(settings::read(QStringLiteral("Comms"), QStringLiteral("AutoConnect")));
    if (!value)
        return std::nullopt;
    return *value == 1.0;
}

} // namespace startup
