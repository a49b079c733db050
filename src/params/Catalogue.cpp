#include "params/Catalogue.h"
#include "params/GaugeSelections.h"

#include "platform/Convert.h"
#include "common/Failure.h"
#include "common/SettingDefaults.h"
#include "params/SharedData.h"
#include "common/UnreadableSettings.h"
#include "params/CatalogueRows.h"
#include "params/ParamOverrides.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"

#include <array>

namespace {

using namespace texts;

// Active test k drives adjustable register k; the order is the tests' order, not the addresses'.
constexpr std::array<std::uint8_t, kAdjustRegCount> kAdjustRegisters{
    0x80, 0x82, 0x84, 0x85, 0x81, 0x8F, 0x89, 0x88, 0x8C, 0x8B, 0x8D, 0x8E, 0x90, 0x95};

struct SwitchBit {
    std::uint8_t reg;
    std::uint8_t bit;
    const Text *petrol; // nullptr: no lamp on this engine
    const Text *diesel;
};

constexpr std::array<SwitchBit, kRegBitCount> kSwitchBits{{
    {0x13, 4, &BitAirConSw, &BitAirConSw},
    {0x13, 3, &BitPowerSteering, nullptr},
    {0x13, 2, &BitNeutralSw, &BitNeutralSw},
    {0x13, 1, &BitStartSignal, &BitStartSignal},
    {0x13, 0, &BitClosedTps, &BitClosedTps},
    {0x1E, 7, &BitAirConRelay, &BitAirConRelay},
    {0x1E, 6, &BitFuelPump, &BitFuelPump},
    {0x1E, 5, &BitVtcSol, &BitGlowRelay},
    {0x1E, 1, &BitThermoFan, &BitThermoFan}, // the fan state; the decoder reads it from the low bits
    {0x1F, 7, nullptr, &BitDecelFuelCut},
    {0x1F, 5, &BitWastegateSol, &BitIcFanRelay},
    {0x1F, 0, &BitEgrSol, &BitEgrSol},
    {0x21, 7, &BitAfRatio, &BitFullAccelSw},
}};

constexpr std::array<const char *, 16> kDisplayKeys{
    "Gauge0", "Gauge1", "Gauge2", "Gauge3", "Gauge4", "Gauge5", "Gauge6", "Gauge7",
    "Gauge8", "Gauge9", "Gauge10", "Gauge11", "Register13", "Register1E", "Register1F", "Register21"};
constexpr std::array<const char *, 2> kDashKeys{"Gauge0", "Gauge1"};

void buildParameters(const UserPreferences &flags)
{
    for (int i = 0; i < kCatalogueSize; ++i) {
        const catalogue::ParamRow &row = catalogue::chooseRow(i, flags.diesel(), flags.fahrenheit(), flags.mph()).row;
        GaugeInfo &record = shared().catalogue()[std::size_t(i)];
        // Only the registers the row reads are stored; the rest keep an earlier build's value.
        record.setSize(row.size);
        if (row.size >= 1)
            record.setIniStr(0, row.reg0);
        if (row.size >= 2)
            record.setIniStr(1, row.reg1);
        record.setName(langText(*row.name));
        record.setMinVal(row.minVal);
        record.setWarnVal(row.warnVal);
        record.setMaxVal(row.maxVal);
        record.setTickerNum(row.tickerNum);
        record.setSubTickerNum(row.subTickerNum);
        record.setDecPointNum(row.decPointNum);
    }
}

void buildRegisters(bool diesel)
{
    SharedData &data = shared();
    for (int i = 0; i < kAdjustRegCount; ++i)
        data.adjustRegisters()[std::size_t(i)].iniStr = kAdjustRegisters[std::size_t(i)];
    for (int i = 0; i < kRegBitCount; ++i) {
        const SwitchBit &bit = kSwitchBits[std::size_t(i)];
        RegInfo &record = data.registerBits()[std::size_t(i)];
        record.iniStr = bit.reg;
        const Text *name = diesel ? bit.diesel : bit.petrol;
        record.Name = name ? langText(*name) : QString();
        record.Bit = bit.bit;
    }
}

// A display or dashboard cell: a stored byte naming an entry of the catalogue.
std::optional<std::uint8_t> cellValue(const QString &text)
{
    const auto cell = convert::storedByte(text);
    if (!cell || catalogueIndex(*cell) < 0)
        return std::nullopt;
    return cell;
}

// A register's flag: 1 streams it, 0 does not.
std::optional<std::uint8_t> registerFlag(const QString &text)
{
    const auto flag = convert::storedByte(text);
    if (!flag || *flag > 1)
        return std::nullopt;
    return flag;
}

// Reads one selection key after the other; a key that does not read (also a cell naming
// no entry, a flag other than 0 or 1) takes its default, for that key alone, and is told.
template <std::size_t N, std::size_t K>
void readSelection(const char *section, const std::array<const char *, K> &keys, std::array<std::uint8_t, N> &into)
{
    static_assert(K <= N);
    const QString sectionName = QLatin1String(section);
    for (std::size_t i = 0; i < K; ++i) {
        const QString key = QLatin1String(keys[i]);
        const auto convert = key.startsWith(QLatin1String("Register")) ? &registerFlag : &cellValue;
        const std::uint8_t fallback = convert(defaults::defaultText(sectionName, key)).value_or(0);
        into[i] = unreadable::readOr(sectionName, key, convert, fallback);
    }
}

// Byte addition into the frame length itself, so a failure leaves the partial sum.
std::uint8_t addedToFrame(std::uint8_t frameLen, int bytes)
{
    needTrue(frameLen + bytes <= 255);
    return std::uint8_t(frameLen + bytes);
}

// The selections come from a file the user can edit: a cell naming no entry stops here
// instead of reading beyond the catalogue.
int sizeOfSelected(std::uint8_t cell)
{
    const int index = catalogueIndex(cell);
    needTrue(index >= 0);
    return shared().catalogue()[std::size_t(index)].size();
}

void addDisplayFrame(GaugeSelections &data)
{
    for (int cell = 0; cell < kDisplayCells; ++cell)
        data.setFrameLength(addedToFrame(data.frameLength(), sizeOfSelected(data.gaugeSelection()[std::size_t(cell)])));
    for (std::size_t flag = kDisplayCells; flag < data.gaugeSelection().size(); ++flag)
        data.setFrameLength(addedToFrame(data.frameLength(), data.gaugeSelection()[flag]));
}

void addDashFrame(GaugeSelections &data)
{
    for (const std::uint8_t cell : data.dashSelection())
        data.setDashFrameLength(addedToFrame(data.dashFrameLength(), sizeOfSelected(cell)));
}

} // namespace

void buildEngineCatalogue(const UserPreferences &prefs, GaugeSelections &data)
{
    data.setFrameLength(0);
    data.setDashFrameLength(0);
    guarded([&] {
        buildParameters(prefs);
        buildRegisters(prefs.diesel());
        for (std::int16_t i = 0; i < kCatalogueSize; ++i)
            checkParam(paramSection(i, prefs), i);
        readSelection("Setup", kDisplayKeys, data.gaugeSelection());
        readSelection("Dashboard", kDashKeys, data.dashSelection());
        addDisplayFrame(data);
        addDashFrame(data);
    });
    unreadable::tellSoon();
}

bool loadDisplaySelection(GaugeSelections &data)
{
    return guarded([&] {
        data.setFrameLength(0);
        readSelection("Setup", kDisplayKeys, data.gaugeSelection());
        addDisplayFrame(data);
    });
}

bool loadDashSelection(GaugeSelections &data)
{
    return guarded([&] {
        data.setDashFrameLength(0);
        readSelection("Dashboard", kDashKeys, data.dashSelection());
        addDashFrame(data);
    });
}

std::uint8_t gaugeDecimals(int index, const GaugeInfo &entry, const UserPreferences &prefs)
{
    const std::int32_t stored = entry.decPointNum();
    if (stored >= 0 && stored <= 255)
        return std::uint8_t(stored);
    const std::int32_t builtIn = catalogue::chooseRow(index, prefs.diesel(), prefs.fahrenheit(), prefs.mph()).row.decPointNum;
    return builtIn >= 0 && builtIn <= 255 ? std::uint8_t(builtIn) : 0;
}
