#include "params/ParamOverrides.h"

#include "platform/Convert.h"
#include "common/Failure.h"
#include "params/SharedData.h"
#include "common/UnreadableSettings.h"
#include "params/CatalogueRows.h"
#include "params/GaugeDivisions.h"
#include "platform/SettingsStore.h"

namespace {

bool fitsInt16(std::int32_t value) { return value >= -32768 && value <= 32767; }

struct NumberKey {
    const char *key;
    std::int32_t (GaugeInfo::*get)() const;
    void (GaugeInfo::*set)(std::int32_t);
    bool (*fits)(std::int32_t) = nullptr;    // nullptr: any 32-bit value reads
    bool (*inRange)(std::int32_t) = nullptr; // nullptr: any value read is taken
};

// In the order the keys are read; "vAlert" comes last.
constexpr NumberKey kNumberKeys[] = {
    {"minVal", &GaugeInfo::minVal, &GaugeInfo::setMinVal},
    {"warnVal", &GaugeInfo::warnVal, &GaugeInfo::setWarnVal},
    {"maxVal", &GaugeInfo::maxVal, &GaugeInfo::setMaxVal},
    {"decPoint", &GaugeInfo::decPointNum, &GaugeInfo::setDecPointNum, &fitsInt16},
    {"ticker", &GaugeInfo::tickerNum, &GaugeInfo::setTickerNum, nullptr, &divisions::majorInRange},
    {"subTicker", &GaugeInfo::subTickerNum, &GaugeInfo::setSubTickerNum, nullptr, &divisions::minorInRange},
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
    return paramSection(paramNum, data.diesel(), data.fahrenheit(), data.mph());
}

void checkParam(const QString &param, std::int16_t paramNum)
{
    needTrue(paramNum >= 0 && paramNum < kCatalogueSize);
    GaugeInfo &record = shared().catalogue()[std::size_t(paramNum)];

    // A stored text that does not read keeps the value the builder has just put there, for
    // that key alone, and is told; the stored text stays as the user wrote it.
    for (const NumberKey &k : kNumberKeys) {
        const QString key = QLatin1String(k.key);
        const QString text = settings::read(param, key);
        // A store that cannot be written holds the value for this run; start-up told the user.
        if (text.isEmpty()) {
            settings::write(param, key, QString::number((record.*k.get)()));
            continue;
        }
        const auto value = convert::storedInt32(text);
        if (!value || (k.fits && !k.fits(*value)))
            unreadable::note(param, key, text);
        else if (!k.inRange || k.inRange(*value))
            (record.*k.set)(*value);
        // A count out of range keeps the built-in value too.
    }

    const QString alertKey = QStringLiteral("vAlert");
    const QString alertText = settings::read(param, alertKey);
    if (alertText.isEmpty())
        settings::write(param, alertKey, convert::boolText(record.vAlert()));
    else
        record.setVAlert(unreadable::readOr(param, alertKey, &convert::toBool, record.vAlert()));
}
