/*
 * Fills the gaps in the settings store, then turns the stored text into typed preferences and
 * status-bar texts. The two passes share only the store: what writeDefaults() puts there,
 * readPreferences() reads back. Neither stops at a bad setting; each goes on through the rest and
 * reports the trouble in its result.
 */
#include "app/StartupSettings.h"

#include "platform/Convert.h"
#include "params/UserPreferences.h"
#include "common/UnreadableSettings.h"
#include "lang/Texts.h"
#include "platform/SettingsStore.h"

namespace startup {

bool writeDefaults(const QString &programFolder)
{
    bool saved = true;
    for (const SettingDefault &row : settingDefaults()) {
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        const QString value = settings::read(section, key);
        // The debug log lasts one run: "1" is switched off again at every start.
        const bool isDebug = section == QLatin1String("Comms") && key == QLatin1String("Debug");
        // A Debug value of "0" is neither empty nor "1", so it stays and is not written again.
        const bool rewrite = value.isEmpty() || (isDebug && value == QLatin1String("1"));
        if (rewrite && !settings::write(section, key, QString::fromLatin1(row.value)))
            saved = false; // held in memory all the same: the program runs on it
    }
    // Handled outside the table because this default depends on the program folder: "C:/App" gives
    // "C:/App/English.lang".
    if (settings::read(QStringLiteral("Lang"), QStringLiteral("File")).isEmpty() &&
        !settings::write(QStringLiteral("Lang"), QStringLiteral("File"), programFolder + QStringLiteral("/English.lang")))
        saved = false;
    // After a failed write the && skips sync(), and the result is false either way.
    return saved && settings::sync();
}

namespace {

// A stored number; one that breaks its rule or does not convert takes its default, so that
// no other setting is lost with it, and is told.
template <class T>
T storedOr(const char *section, const char *key, std::optional<T> (*convert)(const QString &))
{
    const QString sectionName = QString::fromLatin1(section), keyName = QString::fromLatin1(key);
    // The default goes through the same converter as the stored text; T{}, a zero for the number
    // types used here, stands in if even that does not convert.
    const T fallback = convert(defaults::defaultText(sectionName, keyName)).value_or(T{});
    return unreadable::readOr(sectionName, keyName, convert, fallback);
}

} // namespace

bool readPreferences(StatusPanels &panels, UserPreferences &d)
{
    // Taken before the first read: a count that has moved by the end makes the result false.
    const int noted = unreadable::notedCount();
    auto readText = [](const char *section, const char *key) {
        return unreadable::checkedText(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    const auto number = [](const char *section, const char *key) {
        return storedOr<double>(section, key, &convert::storedDouble);
    };
    d.setSpeedCorrection(storedOr<float>("TyreSize", "Correction", &convert::storedSingle));
    panels[0] = langText(texts::PanelSpeedCorrection) + convert::generalText(d.speedCorrection());

    // Only exactly 1 turns the search on, so 2 means off, while the != 0.0 switches below take 2
    // as on.
    d.setPortSearch(number("Comms", "ComPortAuto") == 1.0);
    const QString speed = readText("Comms", "Speed");
    // ComPort is read only with the search off. A speed of 9600 shows as "Auto - 9600" with it on.
    panels[1] = d.portSearch() ? QStringLiteral("Auto - ") + speed
                              : readText("Comms", "ComPort") + QStringLiteral(" - ") + speed;

    d.setMph(number("Preferences", "Speed") != 0.0);
    panels[2] = d.mph() ? langText(texts::PanelMph) : langText(texts::PanelKph);

    d.setFahrenheit(number("Preferences", "Temperature") != 0.0);
    panels[3] = d.fahrenheit() ? langText(texts::PanelFahrenheit) : langText(texts::PanelCelsius);

    d.setTimingCorrection(storedOr<std::int16_t>("Preferences", "TimeCorr", &convert::storedInt16));
    d.setModernGauges(number("Preferences", "GaugeDesign") != 0.0);
    d.setObd2Model(number("Comms", "OBDIImodel") != 0.0);
    return unreadable::notedCount() == noted;
}

bool autoConnectWanted()
{
    return storedOr<double>("Comms", "AutoConnect", &convert::storedDouble) == 1.0;
}

} // namespace startup
