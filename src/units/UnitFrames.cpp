/*
 * Turns received blocks into HICAS readings, fault codes and the air-bag number. A HICAS data
 * block is searched for its header and cut to start there, then decodeHicasFrame overwrites the
 * program-wide hicasValues and hicasFlags. Code frames must already begin at their first byte.
 * Lengths are checked before anything is stored, so a rejected block leaves the earlier results in
 * place.
 */
#include "units/UnitFrames.h"

#include "platform/Convert.h"
#include "params/UserPreferences.h"
#include "link/FrameStream.h"

#include <algorithm>

std::array<float, 4> hicasValues{};
std::array<bool, 6> hicasFlags{};

namespace units {
namespace {

std::uint8_t at(const QByteArray &receivedBlock, qsizetype i) { return std::uint8_t(receivedBlock[i]); }

bool copyCodeFrame(const QByteArray &receivedBlock, DiagBuffer &codes)
{
    // The frame is whole: decoded from its first byte, never searched again (an
    // inner FF 00 among the codes is no header). A part copy would list older cells.
    if (receivedBlock.size() < 2 || at(receivedBlock, 0) != 0xFF || receivedBlock.size() < at(receivedBlock, 1) + 2)
        return false;
    // At most 255, so the last code still fits the 256-cell buffer; a count of 0 writes cell 0
    // alone.
    const int n = at(receivedBlock, 1);
    codes[0] = std::uint8_t(n);
    for (int k = 1; k <= n; ++k)
        codes[std::size_t(k)] = at(receivedBlock, 1 + k);
    return true;
}

} // namespace

bool decodeHicasBlock(const QByteArray &receivedBlock, const UserPreferences &prefs)
{
    const auto found = frames::findFrame(receivedBlock, 12);
    // Only a whole frame: a cut one would mix two readings.
    if (!found || *found + 7 >= receivedBlock.size())
        return false;
    return decodeHicasFrame(receivedBlock.mid(*found), prefs);
}

bool decodeHicasFrame(const QByteArray &receivedBlock, const UserPreferences &prefs)
{
    const qsizetype p = 0;
    if (receivedBlock.size() < 8 || at(receivedBlock, 0) != 0xFF)
        return false;
    const std::uint8_t s = at(receivedBlock, p + 2);
    // For mph, a byte of 80 with a correction of 1 gives 80 / 1.6 = 50.
    const double speed = prefs.mph() ? s / 1.6 * double(prefs.speedCorrection()) : double(float(s) * prefs.speedCorrection());
    hicasValues[0] = float(convert::roundTo(speed, 1));
    // High byte 2 and low byte 10 give 256 + 5 = 261.
    hicasValues[1] = float(convert::roundTo(at(receivedBlock, p + 3) * 128.0 + at(receivedBlock, p + 4) * 0.5, 1));
    const std::uint8_t w = at(receivedBlock, p + 5);
    // Bit k sets flag k: 0x05 turns on flags 0 and 2 and turns off the rest.
    for (int k = 5; k >= 0; --k)
        hicasFlags[std::size_t(k)] = (w >> k) & 1;
    hicasValues[2] = float(convert::roundTo(at(receivedBlock, p + 6) / 200.0, 2));
    hicasValues[3] = float(convert::roundTo(at(receivedBlock, p + 7) / 200.0, 2));
    return true;
}

bool getSelfDiagDataHICAS(const QByteArray &receivedBlock, DiagBuffer &codes) { return copyCodeFrame(receivedBlock, codes); }
bool getSelfDiagDataAirBag(const QByteArray &receivedBlock, DiagBuffer &codes) { return copyCodeFrame(receivedBlock, codes); }
bool getSelfDiagDataAirBagPast(const QByteArray &receivedBlock, DiagBuffer &codes) { return copyCodeFrame(receivedBlock, codes); }

std::optional<std::uint8_t> getDiscNoAirBag(const QByteArray &receivedBlock)
{
    const auto p = frames::findHeader(receivedBlock, 6);
    // The number is the third byte of the frame; a block that ends before it gives no number.
    if (!p || *p + 2 >= receivedBlock.size())
        return std::nullopt;
    return at(receivedBlock, *p + 2);
}

} // namespace units
