#include "settings/GaugeSelection.h"

#include "platform/Convert.h"
#include "params/SharedData.h"
#include "params/GaugeSelections.h"
#include "params/Catalogue.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "common/KeyWriter.h"

#include <tuple>

namespace selection {
namespace {

const QString kSetup = QStringLiteral("Setup");
const QString kDashboard = QStringLiteral("Dashboard");
constexpr std::array<const char *, 4> kRegisterKeys{"Register13", "Register1E", "Register1F", "Register21"};

QString gaugeKey(int i) { return QStringLiteral("Gauge") + QString::number(i); }

// A refused save must not leave half a new selection stored: the gauge keys are
// written only once every list has a selection.
template <std::size_t N>
bool everyGaugeChosen(const std::array<std::optional<int>, N> &gauges)
{
    for (const std::optional<int> &gauge : gauges)
        if (!gauge || *gauge < 0 || *gauge >= kCatalogueSize)
            return false;
    return true;
}

template <std::size_t N>
void writeGauges(KeyWriter &write, const QString &section, const std::array<std::optional<int>, N> &gauges)
{
    for (std::size_t i = 0; i < N; ++i)
        write(section, gaugeKey(int(i)), QString::number(*gauges[i]));
}

// Puts the stored selection in force. A half-read one would stream a frame nobody
// asked for, so the one in use is kept then.
template <std::size_t N>
SaveResult readBack(GaugeSelections &data, bool (*load)(GaugeSelections &), std::array<std::uint8_t, N> &selection,
                    std::uint8_t (GaugeSelections::*length)() const, void (GaugeSelections::*setLength)(std::uint8_t))
{
    const std::array<std::uint8_t, N> keptSelection = selection;
    const std::uint8_t keptLength = (data.*length)();
    if (load(data))
        return SaveResult::Saved;
    selection = keptSelection;
    (data.*setLength)(keptLength);
    return SaveResult::ReadBackFailed;
}

} // namespace

bool storedRegisterTicked(const GaugeSelections &selections, int r)
{
    if (r < 0 || r >= int(kRegisterKeys.size()))
        return false;
    // As the catalogue read it: a value that does not read is its default there, and the
    // box shows whether the register is streamed.
    return selections.gaugeSelection()[std::size_t(kDisplayCells + r)] == 1;
}

SaveResult saveDisplaySelection(GaugeSelections &selections, const DisplayChoice &choice)
{
    if (!everyGaugeChosen(choice.gauges))
        return SaveResult::NoSelection;
    KeyWriter write;
    writeGauges(write, kSetup, choice.gauges);
    for (std::size_t r = 0; r < kRegisterKeys.size(); ++r)
        write(kSetup, QLatin1String(kRegisterKeys[r]),
              choice.registers[r] ? QStringLiteral("1") : QStringLiteral("0"));
    if (!write.finish())
        return SaveResult::StoreFailed;
    return readBack(selections, loadDisplaySelection, selections.gaugeSelection(), &GaugeSelections::frameLength,
                    &GaugeSelections::setFrameLength);
}

// The rules the stored limits are read by.
bool isRpmLimit(const QString &text) { return setting_rules::accepts(kDashboard, u"RPM", text); }
bool isSpeedLimit(const QString &text) { return setting_rules::accepts(kDashboard, u"Speed", text); }

const texts::Text *dashRefusal(const DashChoice &choice)
{
    if (!isRpmLimit(choice.rpm))
        return &texts::DashSetupBadRpm;
    if (!isSpeedLimit(choice.speed))
        return &texts::DashSetupBadSpeed;
    return nullptr;
}

QString storedRpm() { return unreadable::checkedText(kDashboard, QStringLiteral("RPM")); }
QString storedSpeed() { return unreadable::checkedText(kDashboard, QStringLiteral("Speed")); }

SaveResult saveDashSelection(GaugeSelections &selections, const DashChoice &choice)
{
    if (!everyGaugeChosen(choice.gauges))
        return SaveResult::NoSelection;
    KeyWriter write;
    writeGauges(write, kDashboard, choice.gauges);
    write(kDashboard, u"RPM", choice.rpm);
    write(kDashboard, u"Speed", choice.speed);
    if (!write.finish())
        return SaveResult::StoreFailed;
    return readBack(selections, loadDashSelection, selections.dashSelection(), &GaugeSelections::dashFrameLength,
                    &GaugeSelections::setDashFrameLength);
}

} // namespace selection
