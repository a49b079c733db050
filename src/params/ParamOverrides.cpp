#include "params/ParamOverrides.h"

#include "common/SettingRules.h"
#include "platform/Convert.h"
#include "common/Failure.h"
#include "params/SharedData.h"
#include "params/UserPreferences.h"
#include "common/UnreadableSettings.h"
#include "params/CatalogueRows.h"
#include "params/GaugeDivisions.h"
#include "platform/SettingsStore.h"

namespace {

// The decimals a gauge shows, as the parameter settings dialog takes them.
bool decimalsInRange(std::int32_t value) { return value >= 0 && value <= 2; }

struct NumberKey {
    const char *key;
    std::int32_t (GaugeInfo::*get)() const;
    void (GaugeInfo::*set)(std::int32_t);
    bool (*inRange)(std::int32_t) = nullptr; // nullptr: any 32-bit value is taken
};

// In the order the keys are read; "vAlert" comes last.
constexpr NumberKey kNumberKeys[] = {
    {"minVal", &GaugeInfo::minVal, &GaugeInfo::setMinVal},
    {"warnVal", &GaugeInfo::warnVal, &GaugeInfo::setWarnVal},
    {"maxVal", &GaugeInfo::maxVal, &GaugeInfo::setMaxVal},
    {"decPoint", &GaugeInfo::decPointNum, &GaugeInfo::setDecPointNum, &decimalsInRange},
    {"ticker", &GaugeInfo::tickerNum, &GaugeInfo::setTickerNum, &divisions::majorInRange},
    {"subTicker", &GaugeInfo::subTickerNum, &GaugeInfo::setSubTickerNum, &divisions::minorInRange},
};
constexpr std::size_t kMin = 0, kMax = 2;

// A scale needs its minimum below its maximum, as the dialog demands. Of a stored pair that
// breaks this, the one value that does not fit the other's built-in value is at fault (a
// minimum of 9000 over the built-in maximum of 8000); when that names neither, both are.
void dropBrokenRange(std::optional<std::int32_t> &min, std::optional<std::int32_t> &max, const GaugeInfo &builtIn)
{
    const std::int32_t low = min.value_or(builtIn.minVal());
    const std::int32_t high = max.value_or(builtIn.maxVal());
    if (low < high)
        return;
    const bool minFits = min && *min < builtIn.maxVal();
    const bool maxFits = max && builtIn.minVal() < *max;
    if (!minFits || maxFits)
        min.reset();
    if (!maxFits || minFits)
        max.reset();
}

} // namespace

QString paramSection(int paramNum, bool diesel, bool fahr, bool mph)
{
    const auto chosen = catalogue::chooseRow(paramNum, diesel, fahr, mph);
    return QStringLiteral("Param") + QString::number(paramNum) + QLatin1String(chosen.sectionSuffix);
}

QString paramSection(int paramNum, const UserPreferences &prefs)
{
    return paramSection(paramNum, prefs.diesel(), prefs.fahrenheit(), prefs.mph());
}

void checkParam(const QString &param, std::int16_t paramNum)
{
    needTrue(paramNum >= 0 && paramNum < kCatalogueSize);
    GaugeInfo &record = shared().catalogue()[std::size_t(paramNum)];

    // A stored text that does not read, or that the dialog would refuse, keeps the value the
    // builder has just put there, for that key alone, and is told; the stored text stays as
    // the user wrote it.
    std::optional<std::int32_t> values[std::size(kNumberKeys)];
    QString texts[std::size(kNumberKeys)];
    for (std::size_t i = 0; i < std::size(kNumberKeys); ++i) {
        const NumberKey &k = kNumberKeys[i];
        const QString key = QLatin1String(k.key);
        texts[i] = settings::read(param, key);
        // A store that cannot be written holds the value for this run; start-up told the user.
        if (texts[i].isEmpty()) {
            settings::write(param, key, QString::number((record.*k.get)()));
            continue;
        }
        // A fraction is refused as the dialog refuses it: rounded, "1.5" would show as Min 2.
        values[i] = setting_rules::wholeNumber(texts[i]);
        if (values[i] && k.inRange && !k.inRange(*values[i]))
            values[i].reset();
        if (!values[i])
            unreadable::note(param, key, texts[i]);
    }
    const bool minRead = values[kMin].has_value(), maxRead = values[kMax].has_value();
    dropBrokenRange(values[kMin], values[kMax], record);
    if (minRead && !values[kMin])
        unreadable::note(param, QLatin1String(kNumberKeys[kMin].key), texts[kMin]);
    if (maxRead && !values[kMax])
        unreadable::note(param, QLatin1String(kNumberKeys[kMax].key), texts[kMax]);
    for (std::size_t i = 0; i < std::size(kNumberKeys); ++i)
        if (values[i])
            (record.*kNumberKeys[i].set)(*values[i]);

    const QString alertKey = QStringLiteral("vAlert");
    const QString alertText = settings::read(param, alertKey);
    if (alertText.isEmpty())
        settings::write(param, alertKey, convert::boolText(record.vAlert()));
    else
        record.setVAlert(unreadable::readOr(param, alertKey, &convert::toBool, record.vAlert()));
}
