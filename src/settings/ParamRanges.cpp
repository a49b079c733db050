#include "settings/ParamRanges.h"

#include "common/SettingRules.h"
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

// A whole number that fits the 32-bit field, by the rule the stored value is read by. A
// fraction ("1,5", "6500.5") is refused as a non-number is: rounded in silence, the box, the
// file and the gauge would disagree.
// Blanks around a typed number are no part of it.
bool numeric(const QString &text) { return setting_rules::wholeNumber(text.trimmed()).has_value(); }
std::int32_t number(const QString &text) { return setting_rules::wholeNumber(text.trimmed()).value_or(0); }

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
    constexpr const char *wholeNumber = "Type a whole number, without a fraction or a decimal point.";
    constexpr const char *divisionCount = "Type a whole number from 1 to 100.";
    if (!numeric(f.min))
        return Refusal{Box::Min, &ParamSetBadMin, wholeNumber};
    if (!numeric(f.max))
        return Refusal{Box::Max, &ParamSetBadMax, wholeNumber};
    if (!numeric(f.warn))
        return Refusal{Box::Warn, &ParamSetBadWarn, wholeNumber};
    if (!numeric(f.decPoint))
        return Refusal{Box::DecPoint, &ParamSetBadDecPoint, "Type 0, 1 or 2."};
    const std::int32_t places = number(f.decPoint);
    if (places < 0 || places > 2)
        return Refusal{Box::DecPoint, &ParamSetDecPointRange};
    if (!numeric(f.ticker))
        return Refusal{Box::Ticker, &ParamSetBadTicker, divisionCount};
    if (!divisions::majorInRange(number(f.ticker)))
        return Refusal{Box::Ticker, &ParamSetTickerRange};
    if (!numeric(f.subTicker))
        return Refusal{Box::SubTicker, &ParamSetBadSubTicker, divisionCount};
    if (!divisions::minorInRange(number(f.subTicker)))
        return Refusal{Box::SubTicker, &ParamSetSubTickerRange};
    // A gauge needs a range to scale.
    if (number(f.min) >= number(f.max))
        return Refusal{Box::Max, &kMaxNotAboveMin, "Type a Max value above the Min value."};
    return std::nullopt;
}

QString message(const Refusal &refusal)
{
    const QString text = langText(*refusal.text);
    return *refusal.hint ? text + QStringLiteral(". ") + QLatin1String(refusal.hint) : text;
}

SaveResult save(int index, const Fields &f, const UserPreferences &prefs)
{
    if (!validIndex(index) || check(f))
        return SaveResult::Refused;
    const QString section = paramSection(index, prefs);
    // The whole number each box was accepted as ("2.0" is stored as 2), in ASCII digits.
    const auto stored = [](const QString &typed) { return QString::number(number(typed)); };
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
    entry.setMinVal(number(f.min));
    entry.setWarnVal(number(f.warn));
    entry.setMaxVal(number(f.max));
    entry.setDecPointNum(number(f.decPoint));
    entry.setTickerNum(number(f.ticker));
    entry.setSubTickerNum(number(f.subTicker));
    entry.setVAlert(f.alert);
    return SaveResult::Saved;
}

} // namespace ranges
