// The stream reader against a disturbed line. The unit's frames carry live data: header-like
// pairs (FF and the count) stand in the same places frame after frame, as registers whose
// values read FF and the count do, while the other values change from frame to frame. Some
// frames lose a byte, gain one, follow header-like garbage or a run of FF, or are cut short;
// the line is read in blocks of random sizes. Beyond "no crash":
// - no frame is handed on that the unit did not send whole;
// - the reader is back on the unit's grid within three frames of a disturbance: one of the
//   four frames after it is handed on.
// Disturbances lie at least five frames apart, and the first three frames come whole: a line
// that garbles frame after frame leaves no grid to find, and where the data hold header-like
// pairs, a grid inside the data holds as well as the unit's, so only a clean start shows
// which is the unit's. A value that turns into FF is outside: a pair that comes and goes in the
// data is told from a disturbance only by the frames around it.
#include "FuzzSupport.h"

#include "link/FrameStream.h"

#include <QList>
#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    fuzz::Reader in(data, size);
    const int count = 1 + in.byte() % 24;
    const int length = count + 2;
    const bool expectCount = in.byte() & 1;
    // The places of the data that hold a header-like pair in every frame.
    std::set<int> pairs;
    const std::uint8_t pairBits = in.byte();
    for (int i = 0; i + 1 < count && i < 8; ++i)
        if (pairBits >> i & 1 && !pairs.contains(i - 1))
            pairs.insert(i);

    // Where those pairs repeat at a period shorter than the frame (FF 04 x FF 04 y), the frame
    // reads the same from each of them, and a lost byte is told from garbage before a frame by
    // nothing on the line: such data are outside.
    std::set<int> places{0};
    for (int i : pairs)
        places.insert(i + 2);
    for (int shift = 1; shift < length; ++shift) {
        bool same = true;
        for (int o : places)
            same = same && places.contains((o + shift) % length);
        if (same)
            pairs.clear();
    }

    QList<QByteArray> sent;     // the frames sent whole, in order
    QList<int> sentIndex;       // each one's place among all frames
    QList<qsizetype> sentEnd;   // where on the line the header after each one ends
    QList<int> disturbed;
    QByteArray line;
    const int frames = 48;
    for (int k = 0; k < frames; ++k) {
        QByteArray frame = QByteArray(1, char(0xFF)) + char(count);
        for (int i = 0; i < count; ++i) {
            if (pairs.contains(i))
                frame += QByteArray(1, char(0xFF)) + char(count), ++i;
            else
                frame += char(in.byte() % 0xFF); // never FF: no pair of its own
        }
        frame.truncate(length);
        const bool mayDisturb = k >= 3 && k < frames - 8 && (disturbed.isEmpty() || k - disturbed.last() >= 5);
        const std::uint8_t how = mayDisturb ? in.byte() : 0;
        const int where = mayDisturb ? in.byte() : 0;
        QByteArray wire = frame;
        switch (how & 7) {
        case 1: // a byte lost
            wire.remove(where % length, 1);
            break;
        case 2: // a byte inserted
            wire.insert(where % (length + 1), char(in.byte()));
            break;
        case 3: // header-like garbage before the frame
            wire.prepend(QByteArray(1, char(0xFF)) + char(count));
            break;
        case 4: // a run of FF before it
            wire.prepend(QByteArray(1 + where % 4, char(0xFF)));
            break;
        case 5: // cut short
            wire.truncate(1 + where % (length - 1));
            break;
        default:
            break;
        }
        if (wire != frame)
            disturbed << k;
        line += wire;
        if (wire.endsWith(frame)) {
            sent << frame;
            sentIndex << k;
            sentEnd << line.size() + 2;
        }
    }

    frames::FrameStream reader;
    std::set<int> handed; // places of the frames handed on
    for (qsizetype at = 0; at < line.size();) {
        const qsizetype piece = 1 + in.byte() % length; // at most one frame proven per block
        const QByteArray block = line.mid(at, piece);
        at += piece;
        const auto frame = reader.take(block, expectCount ? count : -1);
        if (!frame)
            continue;
        // The last of the frames proven so far that it is.
        qsizetype i = sentEnd.size() - 1;
        while (i >= 0 && (sentEnd[i] > at || sent[i] != *frame))
            --i;
        if (i < 0)
            std::abort(); // a frame the unit never sent whole
        handed.insert(sentIndex[i]);
    }
    for (int k : disturbed)
        if (handed.lower_bound(k + 1) == handed.end() || *handed.lower_bound(k + 1) > k + 4)
            std::abort(); // not back on the grid within three frames
    return 0;
}
