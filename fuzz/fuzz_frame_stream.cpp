// The stream reader against a disturbed line whose values change. The unit's frames carry
// live data: a header-like pair (FF and the count) that moves, appears, goes and flips to
// FE and back, among values that change from frame to frame or stand still; now and then the
// count is 0xFF, whose codes hold 0xFF only apart. From the first frame on, and
// in consecutive frames, frames lose a byte, gain one, follow a stray FF and the count, a
// run of FF or noise, or are cut short; the line is read in blocks of random sizes. Where
// the reader stays in doubt for about a second of frames, the stream starts afresh, as the
// link does. Beyond "no crash":
// - no frame is handed on that the unit did not send whole (a frame short of bytes that noise
//   before the next one makes up counts as sent: it is a byte changed in flight), except on the one line the
//   reader cannot tell from an undisturbed one (added bytes that begin with FF and the
//   count where the next frame holds that pair as far from its end as the bytes added):
//   from there until the reader leaves that grid;
// - after the last of a run of disturbances, frames come again within six frames, or the
//   reader is in doubt (and the stream starts afresh).
#include "FuzzSupport.h"

#include "link/FrameStream.h"

#include <QSet>
#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

namespace {

// How many frames of doubt start the stream afresh (about a second at 9600 baud).
constexpr int kDoubtFrames = 16;
constexpr int kFrames = 120;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    fuzz::Reader in(data, size);
    // Now and then a full air-bag code list: the count 0xFF.
    const std::uint8_t countByte = in.byte();
    const int count = countByte >= 240 ? 255 : 1 + countByte % 30;
    const bool full = count == 255;
    const int length = count + 2;
    const bool expectCount = in.byte() & 1;
    const int disturbEvery = 1 + in.byte() % 12; // how dense the disturbances are
    std::seed_seq seed(data, data + size);
    std::mt19937 random(seed);
    auto draw = [&](int n) { return int(random() % unsigned(n)); };

    // The values: a pair at `pairAt` (-1: none), FE in place of FF every other frame while flipping.
    int pairAt = count >= 2 && !full && (in.byte() & 1) ? draw(count - 1) : -1;
    bool flipping = false;
    const bool steady = in.byte() & 1;
    QByteArray base; // the values but the pair

    QSet<QByteArray> sent;      // frames sent, and bytes that read exactly as one
    QByteArray line;            // the stream's bytes as they came
    qsizetype lastHeaderAt = -1000; // where the last frame's header stands on it, when it came whole
    QList<qsizetype> frameStarts;
    int lastSign = 0;   // where frames began on it, their header not looked at yet
    frames::FrameStream reader;
    QByteArray queue;           // bytes on their way to the reader
    int doubtFrames = 0;
    int lastDisturbed = -100;   // the frame of the last disturbance
    int lastHanded = -100;      // the frame being received when a frame was last handed on
    int restartedAt = -100;

    bool lockedSinceSent = true;  // on the grid without a break since a frame that was sent (or the start)
    bool offGrid = false;         // following a data pair's chain that looks undisturbed
    bool followsPair = false;     // the same, taken up again after a break (until a frame sent comes)
    QSet<QByteArray> handed;      // frames the reader handed on
    // The same line in longer blocks, to a reader of its own: it hands on no other frames.
    frames::FrameStream coarse;
    QByteArray coarseQueue;
    QList<QByteArray> coarseHanded;
    // Whether the line, as far as it was read, shows `frame` where it looks exactly like
    // undisturbed frames: headers a frame before it, at it and after it, and no other header
    // of the count in between. A grid taken there may be off the unit's (or, without a given
    // count, of another count), and nothing tells.
    std::int64_t fedBytes = 0;
    auto looksUndisturbed = [&](const QByteArray &frame) {
        const QByteArray header = frame.left(2);
        const qsizetype length = frame.size(); // without a given count, of the count it shows
        for (qsizetype i = std::min<qsizetype>(line.size(), qsizetype(fedBytes)) - length - 2; i >= length; --i) {
            if (line.mid(i, length) != frame || line.mid(i + length, 2) != header || line.mid(i - length, 2) != header)
                continue;
            bool alone = true;
            for (qsizetype j = i - length + 1; j < i + length && alone; ++j)
                alone = j == i || line.mid(j, 2) != header;
            if (alone)
                return true;
        }
        return false;
    };
    auto feed = [&](int k, bool all, bool quiet) {
        // Blocks of at most a frame: each hands on one frame at most, so where it came from is
        // known (the chain followed, or a grid taken).
        // At a pause the line's quiet is told with no bytes of its own, so that what it hands
        // on is the last frame only the quiet proves.
        bool told = !quiet;
        while (!queue.isEmpty() || !told) {
            const qsizetype piece = queue.isEmpty() ? 0 : 1 + draw(length);
            if (!all && piece > queue.size())
                break;
            const QByteArray block = queue.left(piece);
            queue.remove(0, block.size());
            fedBytes += block.size();
            const bool last = block.isEmpty();
            told = told || last;
            // At a stream's start the reader is on the grid the stream's first header begins.
            const bool wasOnGrid = reader.locked() || reader.breaks() == 0;
            const auto breaks = reader.breaks();
            const auto frame = reader.take(block, expectCount ? count : -1, 255, last && quiet);
            if (frame) {
                handed.insert(*frame);
                lastHanded = k;
                if (sent.contains(*frame)) {
                    lockedSinceSent = true;
                    offGrid = followsPair = false;
                } else if (wasOnGrid && (offGrid || lockedSinceSent)) {
                    // The chain went on where bytes lost or added put a data pair (or a frame's
                    // worth of bytes) on the next header's place: the line looks undisturbed
                    // (the reader's one exception; a pause proves as much as a header).
                    offGrid = true;
                } else if (!(wasOnGrid && offGrid) && !followsPair) {
                    if (wasOnGrid || !looksUndisturbed(*frame))
                        std::abort(); // a frame the unit never sent whole
                    offGrid = true; // a grid taken where the line looks undisturbed
                }
                // Off the unit's grid, the frames read there come back after a break as well:
                // the reader may follow them until the values change or the stream starts afresh
                // (until it hands on a frame sent again).
                followsPair = followsPair || offGrid;
            }
            if (reader.breaks() != breaks || !(reader.locked() || reader.breaks() == 0)) {
                lockedSinceSent = reader.locked() && frame && sent.contains(*frame);
                offGrid = false;
            }
        }
        while (!coarseQueue.isEmpty()) {
            const qsizetype piece = 1 + draw(4 * length);
            if (!all && piece > coarseQueue.size())
                break;
            const QByteArray block = coarseQueue.left(piece);
            coarseQueue.remove(0, block.size());
            if (const auto frame = coarse.take(block, expectCount ? count : -1, 255))
                coarseHanded << *frame;
        }
        if (quiet && coarseQueue.isEmpty()) {
            if (const auto frame = coarse.take(QByteArray(), expectCount ? count : -1, 255, true))
                coarseHanded << *frame;
        }
        if (all) {
            // Both readers have read the same bytes: the longer blocks handed on no other frames.
            for (const QByteArray &frame : std::as_const(coarseHanded))
                if (!handed.contains(frame) && !sent.contains(frame))
                    std::abort();
            coarseHanded.clear();
        }
    };

    for (int k = 0; k < kFrames; ++k) {
        // Live values: the pair moves, appears, goes, starts or stops flipping.
        if (count >= 2 && !full && draw(6) == 0) {
            switch (draw(4)) {
            case 0: pairAt = draw(count - 1); break;
            case 1: pairAt = -1; break;
            case 2: flipping = !flipping; break;
            default: pairAt = (pairAt + 1 + draw(count - 1)) % (count - 1); break;
            }
        }
        // Values that change frame by frame, or that stand still with a byte changing now and then.
        // Codes of a full list hold 0xFF only apart from another 0xFF and from the frame's ends.
        auto value = [&](int i) {
            const bool apart = !full || (i > 0 && i + 1 < count && quint8(base[i - 1]) != 0xFF
                                         && (i + 1 >= base.size() || quint8(base[i + 1]) != 0xFF));
            return char(draw(4) == 0 && apart ? 0xFF : draw(full ? 255 : 256));
        };
        if (!steady || base.isEmpty()) {
            base.clear();
            for (int i = 0; i < count; ++i)
                base += value(i);
        } else if (draw(8) == 0) {
            const int i = draw(count);
            base[i] = value(i);
        }
        QByteArray frame = QByteArray(1, char(0xFF)) + char(count) + base;
        if (pairAt >= 0) {
            frame[2 + pairAt] = char(flipping && k % 2 ? 0xFE : 0xFF);
            frame[3 + pairAt] = char(count);
        }
        QByteArray wire = frame;
        QByteArray before;
        int sign = 0; // bytes lost (-1) or added (+1)
        if (draw(disturbEvery) == 0) {
            switch (draw(7)) {
            case 0: wire.remove(draw(length), 1), sign = -1; break;                       // a byte lost
            case 1: {                                                                    // a byte added
                const int at = draw(length + 1);
                const char added = char(draw(256));
                if (at == 0)
                    before = QByteArray(1, added);
                else
                    wire.insert(at, added);
                sign = 1;
                break;
            }
            case 2: before = QByteArray(1, char(0xFF)) + char(count), sign = 1; break;    // a stray header
            case 3: before = QByteArray(1 + draw(4), char(0xFF)), sign = 1; break;        // a run of FF
            case 4: for (int n = 1 + draw(3); n > 0; --n) before += char(draw(256));    // noise
                sign = 1;
                break;
            case 5: wire.truncate(1 + draw(length - 1)), sign = -1; break;                // cut short
            default: before = QByteArray(1, char(0xFF)) + char(count) + char(draw(256)), sign = 1; break;
            }
        }
        if (sign != 0 && lastSign != 0 && !expectCount) {
            // Without a given count, frames lengthened or shortened alike frame after frame
            // make a chain of another count hold: the line looks like frames of that count.
            wire = frame;
            before.clear();
            sign = 0;
        }
        if (sign != 0 && sign == -lastSign) {
            // Bytes lost in one frame and added in the next (or the other way round) can make
            // up a frame's length exactly: a byte changed in flight, which no reader without a
            // checksum can see. Consecutive disturbances here lose, or add, both.
            wire = frame;
            before.clear();
            sign = 0;
        }
        lastSign = sign;
        // Bytes before the frame shaped like a whole frame (FF, the count, as many bytes) read
        // as a frame the unit sent: nothing on the line tells.
        if (before.size() == length && quint8(before[0]) == 0xFF && quint8(before[1]) == count)
            sent.insert(before);
        const qsizetype headerAt = line.size() + before.size();
        wire.prepend(before);
        line += wire;
        // Two headers a frame apart whose frame lost bytes that the next bytes made up: it reads
        // as values the unit never sent, and no reader without a checksum can tell (bytes
        // changed in flight).
        frameStarts << headerAt;
        while (!frameStarts.isEmpty() && line.size() >= frameStarts.first() + 2) {
            const qsizetype at = frameStarts.takeFirst();
            if (quint8(line[at]) == 0xFF && quint8(line[at + 1]) == count) {
                if (at - lastHeaderAt == length)
                    sent.insert(line.mid(lastHeaderAt, length));
                lastHeaderAt = at;
            }
        }
        if (wire != frame)
            lastDisturbed = k;
        sent.insert(frame); // what the unit sent (the bytes handed on must be these, wherever they came from)
        queue += wire;
        coarseQueue += wire;
        // Now and then the unit pauses: the line goes quiet after what it sent.
        const bool pause = draw(20) == 0;
        feed(k, pause, pause);

        // Frames again within six frames of the last disturbance, or doubt.
        if (k - lastDisturbed == 6 && lastHanded <= lastDisturbed && !reader.inDoubt() && k - restartedAt > 6)
            std::abort();
        doubtFrames = reader.inDoubt() ? doubtFrames + 1 : 0;
        if (doubtFrames >= kDoubtFrames) {
            // The stream starts afresh: what was on its way is read, then a new stream begins.
            feed(k, true, false);
            coarse.restart();
            line.clear();
            fedBytes = 0;
            frameStarts.clear();
            lastHeaderAt = -1000;
            reader.restart();
            lockedSinceSent = true;
            offGrid = followsPair = false;
            doubtFrames = 0;
            restartedAt = k;
        }
    }
    feed(kFrames, true, true);
    return 0;
}
