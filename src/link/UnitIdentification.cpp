#include "link/UnitIdentification.h"

#include "link/ProvenFrame.h"
#include "link/RunState.h"
#include "common/Failure.h"
#include "params/SharedData.h"
#include "params/UserPreferences.h"
#include "params/Catalogue.h"

#include <functional>
#include <optional>

namespace ident {
namespace {

std::uint8_t byteAt(const QByteArray &block, qsizetype i)
{
    needTrue(i >= 0 && i < block.size()); // reading past the block is a failure
    return std::uint8_t(block[i]);
}

// The position of the unit's frame header 0xFF, `length` within 0..last, as the next header
// proves it: a cut frame, or 0xFF and the length among the data, never names the unit.
// A block that proves no frame is ignored; the idle stream's next block brings the frame again.
std::optional<qsizetype> findHeader(const QByteArray &block, std::uint8_t length, qsizetype last)
{
    return frames::provenFrame(block, last, length);
}

struct EcmFrame {
    std::uint8_t length;
    qsizetype last;
    qsizetype suffix; // first data byte of the part-number suffix
};

EcmFrame ecmFrame(const UserPreferences &prefs)
{
    return prefs.obd2Model() ? EcmFrame{0x20, 34, 27} : EcmFrame{0x16, 24, 17};
}

// The five suffix characters, appended one by one; a character past the block ends it.
void appendSuffix(const QByteArray &block, qsizetype first, const std::function<void(QChar)> &append)
{
    for (qsizetype k = 0; k < 5; ++k)
        append(QChar(byteAt(block, first + k)));
}

} // namespace

void getEcuType(const QByteArray &receivedBlock, UserPreferences &prefs, GaugeSelections &selections)
{
    const EcmFrame frame = ecmFrame(prefs);
    const auto at = findHeader(receivedBlock, frame.length, frame.last);
    if (!at)
        return;
    // Bit 4 of data byte 0, tested on a copy so the block stays as received.
    const std::uint8_t kind = byteAt(receivedBlock, *at + 2);
    prefs.setDiesel((kind & 0x10) != 0);
    buildEngineCatalogue(prefs, selections);
}

void showEcuNo(const QByteArray &receivedBlock, MainView &view)
{
    const EcmFrame frame = ecmFrame(view.preferences());
    const auto at = findHeader(receivedBlock, frame.length, frame.last);
    if (!at || view.ecuNo() != kNoPartNumber)
        return;
    view.setEcuNo(QString());
    appendSuffix(receivedBlock, *at + 2 + frame.suffix, [&](QChar c) { view.setEcuNo(view.ecuNo() + c); });
    view.setControlEnabled(UnitControl::EngineFunctions, true);
    view.setControlEnabled(UnitControl::EngineConnect, true);
    view.runState().setUnitConnected(true);
    view.setControlEnabled(UnitControl::EngineSetup, true);
    view.setControlEnabled(UnitControl::DashboardSetup, true);
    const auto &cat = shared().catalogue();
    if (cat[0].isValid() && cat[6].isValid() && cat[12].isValid() && !view.preferences().diesel())
        view.setControlEnabled(UnitControl::TripComputer, true);
}

void getConnectHICAS(const QByteArray &receivedBlock, MainView &view)
{
    qsizetype suffix = 21;
    auto at = findHeader(receivedBlock, 0x1A, 28);
    if (!at) {
        at = findHeader(receivedBlock, 0x0C, 28);
        suffix = 7;
    }
    if (!at || view.ecuNoHICAS() != kNoPartNumber)
        return;
    view.setEcuNoHICAS(QString());
    appendSuffix(receivedBlock, *at + 2 + suffix, [&](QChar c) { view.setEcuNoHICAS(view.ecuNoHICAS() + c); });
    enableHicasFunctions(view);
    view.runState().setUnitConnected(true);
}

void getConnectAirBag(const QByteArray &receivedBlock, MainView &view)
{
    bool found = false;
    for (qsizetype i = 0; i <= 10 && !found; ++i)
        found = byteAt(receivedBlock, i) == 0xFF;
    if (!found || view.controlEnabled(UnitControl::AirBagFunctions))
        return;
    enableAirBagFunctions(view);
    view.runState().setUnitConnected(true);
}

void setGaugeValid(const UserPreferences &prefs)
{
    auto &cat = shared().catalogue();
    cat[24].setIsValid(true);
    if (!prefs.diesel()) {
        cat[20].setIsValid(true);
        cat[21].setIsValid(true);
    }
}

void disableEngineFunctions(MainView &view)
{
    view.setControlEnabled(UnitControl::EngineFunctions, false);
    view.setControlEnabled(UnitControl::TripComputer, false);
}

void disableHicasFunctions(MainView &view)
{
    view.setControlEnabled(UnitControl::HicasFunctions, false);
}

void enableHicasFunctions(MainView &view)
{
    view.setControlEnabled(UnitControl::HicasFunctions, true);
}

void disableAirBagFunctions(MainView &view)
{
    view.setControlEnabled(UnitControl::AirBagFunctions, false);
}

void enableAirBagFunctions(MainView &view)
{
    view.setControlEnabled(UnitControl::AirBagFunctions, true);
}

} // namespace ident
