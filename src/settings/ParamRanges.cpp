#include "settings/ParamRanges.h"

#include "platform/Convert.h"
#include "params/SharedData.h"
#include "params/GaugeDivisions.h"
#include "params/ParamOverrides.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "common/KeyWriter.h"

#include <cmath>

namespace ranges {
namespace {

using namespace texts;

const QString kParamSet = QStringLiteral("ParamSet");
const QString kLast = QStringLiteral("Last");

bool validIndex(int index) { return index >= 0 && index < kCatalogueSize; }

// A whole number that fits the 32-bit field. A fraction ("1,5", "6500.5") is refused as a
// non-number is: rounded in silence, the box, the file and the gauge would disagree.
bool numeric(const QString &text)
{
    const auto value = convert::toDouble(text);
    return value && *value == std::floor(*value) && convert::toInt32(text).has_value();
}

// A fixed text (no id of the language table): a scale the gauges cannot draw.
constexpr Text kMaxNotAboveMin{-1, "Max value has to be above Min value"};

} // namespace

std::optional<Fields> load(int index)
{
    if (!validIndex(index))
        return std::nullopt;
    const GaugeInfo &entry = shared().catalogue()[std::size_t(index)];
    Fields f;
    f.min = QString::number(entry.minVal());
    f.warn = QString::number(entry.warnVal());
    f.max = QString::number(entry.maxVal());
    f.decPoint = QString::number(entry.decPointNum());
    f.ticker = QString::number(entry.tickerNum());
    f.subTicker = QString::number(entry.subTickerNum());
    f.alert = entry.vAlert();
    return f;
}

int lastSaved()
{
    // The store is a file the user can edit: a position beyond the list opens the first.
    const auto last = convert::storedInt32(unreadable::checkedText(kParamSet, kLast));
    return last && validIndex(*last) ? *last : 0;
}

std::optional<Refusal> check(const Fields &f)
{
    if (!numeric(f.min))
        return Refusal{Box::Min, &ParamSetBadMin};
    if (!numeric(f.max))
        return Refusal{Box::Max, &ParamSetBadMax};
    if (!numeric(f.warn))
        return Refusal{Box::Warn, &ParamSetBadWarn};
    if (!numeric(f.decPoint))
        return Refusal{Box::DecPoint, &ParamSetBadDecPoint};
    const auto places = convert::toInt32(f.decPoint);
    if (!places || *places < 0 || *places > 2)
        return Refusal{Box::DecPoint, &ParamSetDecPointRange};
    if (!numeric(f.ticker))
        return Refusal{Box::Ticker, &ParamSetBadTicker};
    if (!divisions::majorInRange(*convert::toInt32(f.ticker)))
        return Refusal{Box::Ticker, &ParamSetTickerRange};
    if (!numeric(f.subTicker))
        return Refusal{Box::SubTicker, &ParamSetBadSubTicker};
    if (!divisions::minorInRange(*convert::toInt32(f.subTicker)))
        return Refusal{Box::SubTicker, &ParamSetSubTickerRange};
    // A gauge needs a range to scale.
    if (*convert::toInt32(f.min) >= *convert::toInt32(f.max))
        return Refusal{Box::Max, &kMaxNotAboveMin};
    return std::nullopt;
}

SaveResult save(int index, const Fields &f, const UserPreferences &prefs)
{
    if (!validIndex(index) || check(f))
        return SaveResult::Refused;
    const QString section = paramSection(index, prefs);
    // The number each box was accepted as, stored with "." as the point, so that it reads
    // back the same under any locale ("1,5" typed under a German locale is stored as 1.5).
    const auto stored = [](const QString &typed) { return convert::storedText(*convert::toDouble(typed)); };
    const std::pair<const char *, QString> keys[] = {
        {"minVal", stored(f.min)},           {"warnVal", stored(f.warn)},   {"maxVal", stored(f.max)},
        {"decPoint", stored(f.decPoint)},     {"ticker", stored(f.ticker)},  {"subTicker", stored(f.subTicker)},
        {"vAlert", convert::boolText(f.alert)},
    };
    KeyWriter write;
    for (const auto &[key, value] : keys)
        write(section, QLatin1String(key), value);
    write(kParamSet, kLast, QString::number(index));
    if (!write.finish())
        return SaveResult::StoreFailed;

    // Every text passed the checks, so each converts.
    GaugeInfo &entry = shared().catalogue()[std::size_t(index)];
    entry.setMinVal(*convert::toInt32(f.min));
    entry.setWarnVal(*convert::toInt32(f.warn));
    entry.setMaxVal(*convert::toInt32(f.max));
    entry.setDecPointNum(*convert::toInt32(f.decPoint));
    entry.setTickerNum(*convert::toInt32(f.ticker));
    entry.setSubTickerNum(*convert::toInt32(f.subTicker));
    entry.setVAlert(f.alert);
    return SaveResult::Saved;
}

} // namespace ranges
