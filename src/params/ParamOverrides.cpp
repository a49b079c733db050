#include "params/ParamOverrides.h"

#include "common/Convert.h"
#include "common/Failure.h"
#include "common/SharedData.h"
#include "params/CatalogueRows.h"
#include "params/GaugeDivisions.h"
#include "platform/SettingsStore.h"

namespace {

struct NumberKey {
    const char *key;
    std::int32_t (GaugeInfo::*get)() const;
    void (GaugeInfo::*set)(std::int32_t);
    bool (*inRange)(std::int32_t) = nullptr; // nullptr: any 32-bit value
};

// In the order the keys are read; "vAlert" comes last.
constexpr NumberKey kNumberKeys[] = {
    {"minVal", &GaugeInfo::minVal, &GaugeInfo::setMinVal},
    {"warnVal", &GaugeInfo::warnVal, &GaugeInfo::setWarnVal},
    {"maxVal", &GaugeInfo::maxVal, &GaugeInfo::setMaxVal},
    {"decPoint", &GaugeInfo::decPointNum, &GaugeInfo::setDecPointNum},
    {"ticker", &GaugeInfo::tickerNum, &GaugeInfo::setTickerNum, &divisions::majorInRange},
    {"subTicker", &GaugeInfo::subTickerNum, &GaugeInfo::setSubTickerNum, &divisions::minorInRange},
};

} // namespace

QString paramSection(int paramNum, bool diesel, bool fahr, bool mph)
{
    const auto chosen = catalogue::chooseRow(paramNum, diesel, fahr, mph);
    return QStringLiteral("Param") + QString::number(paramNum) + QLatin1String(chosen.sectionSuffix);
}

QString paramSection(int paramNum)
{
    const SharedData &data = shared();
    return paramSection(paramNum, data.Diesel, data.fahr, data.mph);
}

void checkParam(const QString &param, std::int16_t paramNum)
{
    needTrue(paramNum >= 0 && paramNum < kCatalogueSize);
    GaugeInfo &record = shared().ParamCatalogue[std::size_t(paramNum)];

    for (const NumberKey &k : kNumberKeys) {
        const QString key = QLatin1String(k.key);
        const QString text = settings::read(param, key);
        if (text.isEmpty())
            needTrue(settings::write(param, key, QString::number((record.*k.get)())));
        else if (const std::int32_t value = need(convert::toInt32(text)); !k.inRange || k.inRange(value))
            (record.*k.set)(value);
        // A count out of range keeps the built-in value the builder has just put there;
        // the stored text stays as the user wrote it.
    }

    const QString alertKey = QStringLiteral("vAlert");
    const QString alertText = settings::read(param, alertKey);
    if (alertText.isEmpty())
        needTrue(settings::write(param, alertKey, convert::boolText(record.vAlert())));
    else
        record.setVAlert(need(convert::toBool(alertText)));
}
