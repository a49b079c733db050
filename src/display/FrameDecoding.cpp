#include "display/FrameDecoding.h"

#include "platform/Convert.h"
#include "common/Failure.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/StreamSelection.h"
#include "params/UserPreferences.h"
#include "link/FrameStream.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <utility>

namespace decoding {
namespace {

// Lamp texts are shared, never rebuilt per frame: assigning one copies no characters.
const QString kOn = QStringLiteral("On");
const QString kOff = QStringLiteral("Off");
const QString kHigh = QStringLiteral("High");
const QString kLow = QStringLiteral("Low");
const QString kLean = QStringLiteral("Lean");
const QString kRich = QStringLiteral("Rich");

// The preferences a decode depends on, read once per block, and the wide-band ratio that
// stands for catalogue entry 24.
struct Units {
    bool diesel;
    bool mph;
    bool fahr;
    float speedCorrect;
    int timingCorrection;
    float wideBandRatio;
};

Units currentUnits(float wideBandRatio, const UserPreferences &p)
{
    return {p.diesel(), p.mph(), p.fahrenheit(), p.speedCorrection(), p.timingCorrection(), wideBandRatio};
}

// Reads the frame's data bytes in order; q is the position of the last byte read
// (the length byte at the start). Running off the block is a run-time failure.
class Walk {
public:
    Walk(const QByteArray &block, qsizetype header)
        : data_(reinterpret_cast<const std::uint8_t *>(block.constData())), size_(block.size()), q_(header + 1)
    {
    }
    int byte()
    {
        needTrue(q_ + 1 < size_);
        return data_[++q_];
    }
    int word()
    {
        needTrue(q_ + 2 < size_);
        const int w = data_[q_ + 1] * 256 + data_[q_ + 2];
        q_ += 2;
        return w;
    }

private:
    const std::uint8_t *data_;
    qsizetype size_;
    qsizetype q_;
};

// Position of the first consistent header 0xFF, `length` at positions 0 to
// `last`, or -1: a data byte 0xFF followed by a byte equal to the length is no
// header unless the next header, where the block holds it, lies a frame on.
qsizetype findHeader(const QByteArray &block, int length, int last)
{
    return frames::findHeader(block, last, length).value_or(-1);
}

float r0(double v) { return float(convert::roundTo(v, 0)); }
float r1(double v) { return float(convert::roundTo(v, 1)); }
float r2(double v) { return float(convert::roundTo(v, 2)); }

float temperature(int b, const Units &u) { return u.fahr ? r1((b - 50) * 1.8 + 32.0) : float(b - 50); }

// The km/h value goes through single precision first, so that a correction factor
// such as 1.1 does not leave 88.0000019 to be rounded.
float speed(int b, const Units &u)
{
    if (u.mph)
        return r1(2.0 * b / 1.6 * double(u.speedCorrect));
    return r1(float(2.0 * b * double(u.speedCorrect)));
}

float dutyCycle(const float *values, int injector)
{
    return r2(float(double(values[0]) / 1200.0 * double(values[injector])));
}

// The duty cycles come from engine speed and injector time read in the same frame; without
// both they are no reading (NaN), never a product of values another frame or window left.
// `inFrame` tells whether a catalogue index was decoded from this frame.
template <class InFrame>
void settleDutyCycles(const InFrame &inFrame, float *values)
{
    for (const auto &[duty, injector] : {std::pair{20, 12}, std::pair{21, 19}})
        if (inFrame(duty))
            values[duty] = inFrame(0) && inFrame(injector) ? dutyCycle(values, injector)
                                                           : std::numeric_limits<float>::quiet_NaN();
}

// Decodes catalogue entry i from the next bytes of the walk into values[i]. The
// bytes are read before anything is stored, so a short block stores nothing.
void decodeParam(int i, Walk &w, const Units &u, float *values)
{
    needTrue(i >= 0 && i < kCatalogueSize);
    float &v = values[i];
    switch (i) {
    case 0: v = u.diesel ? r0(w.word() * 0.0977) : r0(w.word() * 12.5); break;
    case 1:
    case 2: v = r2(w.word() * 0.005); break;
    case 3:
    case 9:
    case 31: v = temperature(w.byte(), u); break;
    case 4: v = u.diesel ? r2(w.byte() * 0.25) : float(w.byte()); break;
    case 5: v = u.diesel ? r2(w.byte() * 0.375) : float(w.byte()); break;
    case 6: v = speed(w.byte(), u); break;
    case 7: v = r1(w.byte() * 0.08); break;
    case 8:
    case 11:
    case 32:
    case 34:
    case 39: v = r2(w.byte() * 0.02); break;
    case 10: v = u.diesel ? r2(w.byte() * 0.02) : temperature(w.byte(), u); break;
    case 12: v = u.diesel ? r2(w.byte() * 0.02) : r2(w.word() * 0.01); break;
    case 13:
        v = u.diesel ? float(r0(w.byte() * 0.5) - 96 + u.timingCorrection)
                     : float(110 - w.byte() + u.timingCorrection);
        break;
    case 14: v = u.diesel ? r0(w.byte() * 0.5 - 96) : r0(w.byte() / 2.55); break;
    case 15: v = u.diesel ? r0(w.byte() * 0.3921568) : float(w.byte()); break;
    case 16:
    case 17:
    case 18:
    case 22:
    case 23:
    case 28:
    case 35: v = float(w.byte()); break;
    case 19: v = u.diesel ? r0(w.word() * 0.0977) : r2(w.word() * 0.01); break;
    case 20:
    case 21: v = std::numeric_limits<float>::quiet_NaN(); break; // settled once the frame is read
    // A controller status carries no ratio: no number rather than the last one.
    case 24: v = u.wideBandRatio; break;
    case 29: v = r1(w.word() * 0.000244); break;
    case 30: v = u.diesel ? r1(w.byte() * 0.533) : r2(w.byte() * 0.02); break;
    case 33: v = u.diesel ? temperature(w.byte(), u) : r2(w.byte() * 0.02); break;
    case 36: v = u.diesel ? r1(w.byte() * 1.3333) : float(w.byte()); break;
    case 37: v = r1(w.byte() * 0.04); break;
    case 38: v = u.diesel ? r1(w.byte() * 0.391) : float(w.byte()); break;
    case 40: v = r0(w.byte() * 0.5); break;
    case 41: v = r2(w.word() * 0.01); break;
    default: break; // 25 to 27: the HICAS values are not in this stream
    }
}

const QString &onOff(int b, int bit) { return (b >> bit) & 1 ? kOn : kOff; }

// The lamps of switch register k (0x13, 0x1E, 0x1F, 0x21), every one of them on every frame.
void setLamps(int k, int b, bool diesel, QString *lamp)
{
    switch (k) {
    case 0:
        for (int j = 0; j < 5; ++j)
            lamp[j] = onOff(b, 4 - j);
        break;
    case 1:
        lamp[5] = onOff(b, 7);
        lamp[6] = onOff(b, 6);
        lamp[7] = onOff(b, 5);
        switch (b & 0x03) {
        case 3: lamp[8] = kOn; break;
        case 2: lamp[8] = kHigh; break;
        case 1: lamp[8] = kLow; break;
        default: lamp[8] = kOff; break;
        }
        break;
    case 2:
        lamp[9] = onOff(b, 7);
        lamp[10] = onOff(b, 5);
        lamp[11] = onOff(b, 0);
        break;
    default:
        if (diesel)
            lamp[12] = onOff(b, 7);
        else
            lamp[12] = b & 0x80 ? kLean : kRich;
        break;
    }
}

} // namespace

bool getFullData(const QByteArray &receivedBlock, const StreamSelection &stream, LiveValues &live, float wideBandRatio,
                 const UserPreferences &prefs)
{
    const auto &cells = stream.display();
    const qsizetype p = findHeader(receivedBlock, stream.frameLength(), stream.frameLength() + 2);
    if (p < 0)
        return false;
    return live.decodeFrame([&](float *values, QString *lampTexts) {
        return guarded([&] {
            const Units u = currentUnits(wideBandRatio, prefs);
            Walk w(receivedBlock, p);
            for (int cell = 0; cell < kDisplayCells; ++cell)
                decodeParam(cells[std::size_t(cell)], w, u, values);
            settleDutyCycles(
                [&cells](int index) {
                    for (int cell = 0; cell < kDisplayCells; ++cell)
                        if (cells[std::size_t(cell)] == index)
                            return true;
                    return false;
                },
                values);
            for (int k = 0; k < 4; ++k)
                if (cells[std::size_t(kDisplayCells + k)] == 1)
                    setLamps(k, w.byte(), u.diesel, lampTexts);
        });
    });
}

void getDashData(const QByteArray &receivedBlock, const StreamSelection &stream, LiveValues &live, float wideBandRatio,
                 const UserPreferences &prefs)
{
    const auto &cells = stream.dash();
    const int length = stream.dashFrameLength() + 3;
    const qsizetype p = findHeader(receivedBlock, length, length + 2);
    if (p < 0)
        return;
    live.decodeFrame([&](float *values, QString *) {
        return guarded([&] {
            const Units u = currentUnits(wideBandRatio, prefs);
            Walk w(receivedBlock, p);
            // Engine and road speed lead every dashboard frame: the alerts need them whatever the gauges show.
            decodeParam(0, w, u, values);
            decodeParam(6, w, u, values);
            for (std::uint8_t index : cells)
                decodeParam(index, w, u, values);
            settleDutyCycles(
                [&cells](int index) {
                    return index == 0 || index == 6 || cells[0] == index || cells[1] == index;
                },
                values);
        });
    });
}

void getTripData(const QByteArray &receivedBlock, LiveValues &live, const UserPreferences &prefs)
{
    const qsizetype p = findHeader(receivedBlock, 5, 7);
    if (p < 0)
        return;
    live.decodeFrame([&](float *values, QString *) {
        return guarded([&] {
            Walk w(receivedBlock, p);
            // Petrol engines only, and km/h whatever the preference: the trip window converts itself.
            values[0] = r0(w.word() * 12.5);
            values[12] = r2(w.word() * 0.01);
            values[6] = r1(float(2.0 * w.byte() * double(prefs.speedCorrection())));
        });
    });
}

} // namespace decoding
