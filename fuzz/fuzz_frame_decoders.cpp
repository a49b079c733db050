// Every decoder of a stream frame from a control unit, fed an arbitrary block:
// the display, dashboard and trip streams with arbitrary selections, the speed
// and fault-code frames, the HICAS and air-bag frames, the memory-read and map
// frames, and the unit-information frames.
#include "FuzzSupport.h"
#include "params/GaugeSelections.h"

#include "common/Failure.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/StreamSelection.h"
#include "params/UserPreferences.h"
#include "display/FrameDecoding.h"
#include "driving/SpeedFrame.h"
#include "link/UnitIdentification.h"
#include "params/Catalogue.h"
#include "tools/FaultCodes.h"
#include "tools/MapGrid.h"
#include "tools/MemoryReadStates.h"
#include "units/UnitFrames.h"

namespace {
// The selections the catalogue builds: no main window here.
GaugeSelections sel;
} // namespace

namespace {

void decode(std::uint8_t which, std::uint8_t flags, const QByteArray &block, const StreamSelection &stream,
            LiveValues &live, UserPreferences &prefs)
{
    faults::DiagBuffer diag{};
    units::DiagBuffer unitDiag{};
    switch (which % 13) {
    case 0: decoding::getFullData(block, stream, live, decoding::kNoWideBandRatio, prefs); break;
    case 1: decoding::getDashData(block, stream, live, decoding::kNoWideBandRatio, prefs); break;
    case 2: decoding::getTripData(block, live, prefs); break;
    case 3: driving::getSpeedData(block, live, prefs); break;
    case 4: faults::getSelfDiagData(block, diag); break;
    case 5: units::decodeHicasBlock(block, prefs); break;
    case 6: units::getSelfDiagDataHICAS(block, unitDiag); break;
    case 7: units::getSelfDiagDataAirBag(block, unitDiag); break;
    case 8: units::getSelfDiagDataAirBagPast(block, unitDiag); break;
    case 9: units::getDiscNoAirBag(block); break;
    case 10: memread::findFrame(block, flags); break;
    case 11:
        if (const auto at = mapgrid::findFrame(block, 3)) {
            const auto speed = mapgrid::engineSpeed(std::uint8_t(block.at(*at + 2)), std::uint8_t(block.at(*at + 3)));
            std::array<int, 16> scale{};
            for (int k = 0; k < 16; ++k)
                scale[std::size_t(k)] = 50 * ((k * 37 + flags) % 256);
            if (speed)
                mapgrid::traceCell(scale, scale, *speed, std::uint8_t(block.at(*at + 4)));
        }
        break;
    default: ident::getEcuType(block, prefs, sel); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    GaugeSelections &s = sel;
    // Selections and lengths as a settings file or a half-built list could leave them.
    const std::uint8_t which = in.byte();
    for (std::uint8_t &cell : s.gaugeSelection())
        cell = in.byte();
    s.dashSelection() = {in.byte(), in.byte()};
    s.setFrameLength(in.byte());
    s.setDashFrameLength(in.byte());
    // The streams read their frames with the selection they were started on.
    StreamSelection stream;
    stream.setDisplay(s.gaugeSelection(), s.frameLength());
    stream.setDash(s.dashSelection(), s.dashFrameLength());
    LiveValues live;
    const std::uint8_t flags = in.byte();
    UserPreferences prefs;
    prefs.setDiesel(flags & 1);
    prefs.setMph(flags & 2);
    prefs.setFahrenheit(flags & 4);
    prefs.setSpeedCorrection(float(in.byte()) / 64.0f);
    prefs.setTimingCorrection(std::int16_t(std::int8_t(in.byte())));
    const QByteArray block = in.rest();
    // A decoder may end at a run-time failure, as the receive handler allows; anything
    // else (a crash, undefined behaviour, a hang) is a finding.
    guarded([&] { decode(which, flags, block, stream, live, prefs); });
    return 0;
}
