#include "units/UnitFrames.h"

#include "common/Convert.h"
#include "common/SharedData.h"
#include "link/FrameStream.h"

#include <algorithm>

std::array<float, 4> hicasValues{};
std::array<bool, 6> hicasFlags{};

namespace units {
namespace {

std::uint8_t at(const QByteArray &Rdata, qsizetype i) { return std::uint8_t(Rdata[i]); }

bool copyCodeFrame(const QByteArray &Rdata, DiagBuffer &diagData)
{
    // The frame is whole: decoded from its first byte, never searched again (an
    // inner FF 00 among the codes is no header). A part copy would list older cells.
    if (Rdata.size() < 2 || at(Rdata, 0) != 0xFF || Rdata.size() < at(Rdata, 1) + 2)
        return false;
    const int n = at(Rdata, 1);
    diagData[0] = std::uint8_t(n);
    for (int k = 1; k <= n; ++k)
        diagData[std::size_t(k)] = at(Rdata, 1 + k);
    return true;
}

} // namespace

bool getDataDataDispHICAS(const QByteArray &Rdata)
{
    const auto found = frames::findFrame(Rdata, 12);
    // Only a whole frame: a cut one would mix two readings.
    if (!found || *found + 7 >= Rdata.size())
        return false;
    return decodeHicasFrame(Rdata.mid(*found));
}

bool decodeHicasFrame(const QByteArray &Rdata)
{
    const qsizetype p = 0;
    if (Rdata.size() < 8 || at(Rdata, 0) != 0xFF)
        return false;
    const SharedData &d = shared();
    const std::uint8_t s = at(Rdata, p + 2);
    const double speed = d.mph ? s / 1.6 * double(d.SpeedCorrect) : double(float(s) * d.SpeedCorrect);
    hicasValues[0] = float(convert::roundTo(speed, 1));
    hicasValues[1] = float(convert::roundTo(at(Rdata, p + 3) * 128.0 + at(Rdata, p + 4) * 0.5, 1));
    const std::uint8_t w = at(Rdata, p + 5);
    for (int k = 5; k >= 0; --k)
        hicasFlags[std::size_t(k)] = (w >> k) & 1;
    hicasValues[2] = float(convert::roundTo(at(Rdata, p + 6) / 200.0, 2));
    hicasValues[3] = float(convert::roundTo(at(Rdata, p + 7) / 200.0, 2));
    return true;
}

bool getSelfDiagDataHICAS(const QByteArray &Rdata, DiagBuffer &diagData) { return copyCodeFrame(Rdata, diagData); }
bool getSelfDiagDataAirBag(const QByteArray &Rdata, DiagBuffer &diagData) { return copyCodeFrame(Rdata, diagData); }
bool getSelfDiagDataAirBagPast(const QByteArray &Rdata, DiagBuffer &diagData) { return copyCodeFrame(Rdata, diagData); }

std::optional<std::uint8_t> getDiscNoAirBag(const QByteArray &Rdata)
{
    const auto p = frames::findHeader(Rdata, 6);
    if (!p || *p + 2 >= Rdata.size())
        return std::nullopt;
    return at(Rdata, *p + 2);
}

} // namespace units
