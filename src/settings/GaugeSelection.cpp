#include "settings/GaugeSelection.h"

#include "common/Convert.h"
#include "common/SharedData.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"

#include <QRegularExpression>

namespace selection {
namespace {

const QString kSetup = QStringLiteral("Setup");
const QString kDashboard = QStringLiteral("Dashboard");
constexpr std::array<const char *, 4> kRegisterKeys{"Register13", "Register1E", "Register1F", "Register21"};

QString gaugeKey(int i) { return QStringLiteral("Gauge") + QString::number(i); }

// Writes the gauge keys, but only once every list has a selection: a refused
// save must not leave half a new selection stored.
template <std::size_t N>
std::optional<SaveResult> writeGauges(const QString &section, const std::array<std::optional<int>, N> &gauges)
{
    for (const std::optional<int> &gauge : gauges)
        if (!gauge || *gauge < 0 || *gauge >= kCatalogueSize)
            return SaveResult::NoSelection;
    for (std::size_t i = 0; i < N; ++i)
        if (!settings::write(section, gaugeKey(int(i)), QString::number(*gauges[i])))
            return SaveResult::StoreFailed;
    return std::nullopt;
}

} // namespace

bool storedRegisterTicked(int r)
{
    if (r < 0 || r >= int(kRegisterKeys.size()))
        return false;
    const auto value = convert::toInt16(settings::read(kSetup, QLatin1String(kRegisterKeys[std::size_t(r)])));
    return value && *value == 1;
}

SaveResult saveDisplaySelection(const DisplayChoice &choice)
{
    if (const auto stopped = writeGauges(kSetup, choice.gauges))
        return *stopped;
    for (std::size_t r = 0; r < kRegisterKeys.size(); ++r) {
        const QString value = choice.registers[r] ? QStringLiteral("1") : QStringLiteral("0");
        if (!settings::write(kSetup, QLatin1String(kRegisterKeys[r]), value))
            return SaveResult::StoreFailed;
    }
    if (!settings::sync())
        return SaveResult::StoreFailed;

    SharedData &data = shared();
    const auto gaugeSel = data.GaugeSel;
    const auto frameLen = data.FrameLen;
    if (!loadDisplaySelection()) {
        // A half-read selection would stream a frame nobody asked for.
        data.GaugeSel = gaugeSel;
        data.FrameLen = frameLen;
        return SaveResult::ReadBackFailed;
    }
    return SaveResult::Saved;
}

bool isRpmLimit(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}$"));
    return pattern.match(text).hasMatch();
}

bool isSpeedLimit(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2,3}$"));
    return pattern.match(text).hasMatch();
}

const texts::Text *dashRefusal(const DashChoice &choice)
{
    if (!isRpmLimit(choice.rpm))
        return &texts::DashSetupBadRpm;
    if (!isSpeedLimit(choice.speed))
        return &texts::DashSetupBadSpeed;
    return nullptr;
}

QString storedRpm() { return settings::read(kDashboard, QStringLiteral("RPM")); }
QString storedSpeed() { return settings::read(kDashboard, QStringLiteral("Speed")); }

SaveResult saveDashSelection(const DashChoice &choice)
{
    if (const auto stopped = writeGauges(kDashboard, choice.gauges))
        return *stopped;
    if (!settings::write(kDashboard, QStringLiteral("RPM"), choice.rpm)
        || !settings::write(kDashboard, QStringLiteral("Speed"), choice.speed) || !settings::sync())
        return SaveResult::StoreFailed;

    SharedData &data = shared();
    const auto dashSel = data.DashSel;
    const auto dashFrameLen = data.DashFrameLen;
    if (!loadDashSelection()) {
        data.DashSel = dashSel;
        data.DashFrameLen = dashFrameLen;
        return SaveResult::ReadBackFailed;
    }
    return SaveResult::Saved;
}

} // namespace selection
