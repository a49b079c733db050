// The stream reader against a disturbed line whose values change. The unit's frames carry
// live data: a header-like pair (FF and the count) that moves, appears, goes and flips to
// FE and back, among values that change from frame to frame or stand still; now and then the
// count is 0xFF, whose codes hold 0xFF only apart. From the first frame on, and
// in consecutive frames, frames lose a byte, gain one, follow a stray FF and the count, a
// run of FF or noise, or are cut short; the unit may stop mid-frame before a pause; the line
// is read in blocks of random sizes. Where the reader stays in doubt for about a second of
// frames, the stream starts afresh, as the link does. Beyond "no crash":
// - every frame handed on is bytes of the line proven by the block that handed it on: the
//   header after it came with the block (for the count 0xFF standing apart), or the block told
//   the quiet line right after it and its last byte is no FF (with no count given, a chain of
//   another count found in values after the last frame handed on may be proven by an earlier block);
//   a frame that reads as the last one cut is held back until the frame after it is whole, or
//   the line is quiet;
// - a frame the unit did not send begins where the last one handed on ended (or where the
//   stream began: its first frame cut by a data pair's distance reads as a whole one), which is
//   where a slip put a data pair on the next header's place; or, after a break, it stands in a
//   chain of three headers a frame apart. Frames whose lost bytes the next bytes made up (a
//   byte changed in flight) count as sent: no reader without a checksum can tell them;
// - after the last of a run of disturbances, frames come again within six frames, or the
//   reader is in doubt (and the stream starts afresh); where values stand still and the pair
//   stands, a frame handed on before the run and values the pair's grid reads unlike, frames
//   come again within a bound, doubt or not (where the last frames handed on are ones the unit
//   sent: one it did not send, which no reader can tell, is no evidence of its values);
// - no frame handed on reads as one of the last two handed on turned round by a pair's distance,
//   by two values more so than as that frame itself: that is a break;
// - a frame the unit never sent, taken from a chain after a break while another chain held
//   (its first header after the break, its last within the taken frame), was one the evidence
//   could favour: the taken chain's last two frames each differ from the last frames handed on
//   in a fifth of the values at most, or a quarter where the other chain's frame is unlike in
//   twice as many and two more (where enough values stand beside the pairs, each value may have
//   moved on, frame by frame, as far as it moved between the last two frames handed on one after
//   the other); and, where the other chain's last frame cannot read as the last ones turned
//   round or cut and begun again, in two values fewer at least than that frame does plus what
//   that chain's slip from the broken grid can cost (where the reader weighed a chain that broke
//   since, slips cost nothing; where frames alike byte for byte leave several places the last one
//   may have ended, a rival's slip costs the most any gives: the oracle takes the most, so it is
//   never stricter than the rule).
//   The last frames handed on include one a block proved right before the frame it handed on,
//   on its grid: the caller never sees it, but the reader weighs against it.
#include "FuzzSupport.h"

#include "link/FrameStream.h"

#include <QSet>
#include <algorithm>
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
// After the last of a run of disturbances, frames come again within this many frames.
constexpr int kFramesAgain = 6;
// A byte that moved by no more than this reads as the same value when chains are weighed.
constexpr int kDrift = 4;

bool pairAt(const QByteArray &bytes, qsizetype i, int count)
{
    return (quint8(bytes[i]) == 0xFF && i + 1 < bytes.size() && quint8(bytes[i + 1]) == count)
           || (i > 2 && quint8(bytes[i - 1]) == 0xFF && quint8(bytes[i]) == count);
}

bool differs(char a, char b, int drift) { return std::abs(int(quint8(a)) - int(quint8(b))) > drift; }

// The values of `frame` unlike those of `reference` (as long): beside the pairs of 0xFF and the
// count in either, where at least three values and half of them stand beside them, else all.
int unlikeValues(const QByteArray &frame, const QByteArray &reference, int drift)
{
    const int count = quint8(reference[1]);
    int unlike = 0, compared = 0, all = 0;
    for (qsizetype i = 2; i < frame.size(); ++i) {
        const bool d = differs(frame[i], reference[i], drift);
        all += d;
        if (pairAt(frame, i, count) || pairAt(reference, i, count))
            continue;
        ++compared;
        unlike += d;
    }
    return compared >= 3 && compared * 2 >= int(frame.size() - 2) ? unlike : all;
}

// The same some frames after `reference`, as the reader weighs a chain after a break: each value
// may have moved `frames` times as far as it moved between the last two frames handed on one
// after the other (`steps`), a value that may have moved more than 32 is not compared, 0xFF
// counts as it stands; only where the pairs stand alike in frames of six values or more, and
// four values other than 0xFF or more are left to weigh. Else as above.
int unlikeMoved(const QByteArray &frame, const QByteArray &reference, const QByteArray &steps, qsizetype frames)
{
    const int count = quint8(reference[1]);
    const qsizetype length = frame.size();
    bool alike = count >= 6 && steps.size() == length && frames > 0;
    for (qsizetype i = 2; alike && i + 1 < length; ++i)
        alike = (quint8(frame[i]) == 0xFF && frame[i + 1] == reference[1])
                == (quint8(reference[i]) == 0xFF && reference[i + 1] == reference[1]);
    if (!alike)
        return unlikeValues(frame, reference, kDrift);
    int unlike = 0, compared = 0, all = 0, weighed = 0;
    for (qsizetype i = 2; i < length; ++i) {
        const bool ff = quint8(frame[i]) == 0xFF || quint8(reference[i]) == 0xFF;
        const qsizetype may = ff ? kDrift : kDrift + quint8(steps[i]) * frames;
        const bool comparable = may <= 32;
        const bool d = differs(frame[i], reference[i], comparable ? int(may) : kDrift);
        all += d;
        const bool inPair = (quint8(reference[i]) == 0xFF && i + 1 < length && reference[i + 1] == reference[1])
                            || (i > 2 && quint8(reference[i - 1]) == 0xFF && reference[i] == reference[1]);
        weighed += comparable && !ff && !inPair;
        if (!comparable || pairAt(frame, i, count) || pairAt(reference, i, count))
            continue;
        ++compared;
        unlike += d;
    }
    if (weighed < 4)
        return unlikeValues(frame, reference, kDrift);
    return compared >= 3 && compared * 2 >= int(length - 2) ? unlike : all;
}

// Whether `frame` reads as `reference` turned round by a data pair's distance (the bytes from
// the pair on, then those before it), by two values or more more so than as `reference` itself;
// the values only: not the header, nor where the turned reference has its header. A list of
// 255 codes, which may hold more pairs than a reader tries, is left out. `drift`: by how much a
// value may differ and read alike.
bool readsTurned(const QByteArray &frame, const QByteArray &reference, int drift = 0)
{
    const qsizetype length = reference.size();
    if (frame.size() != length || quint8(reference[1]) == 0xFF)
        return false;
    for (qsizetype turn = 2; turn + 1 < length; ++turn) {
        if (quint8(reference[turn]) != 0xFF || reference[turn + 1] != reference[1])
            continue;
        const qsizetype header = length - turn;
        int turned = 0, itself = 0;
        for (qsizetype i = 2; i < length; ++i) {
            if (i == header || i == header + 1)
                continue;
            turned += differs(frame[i], reference[(i + turn) % length], drift);
            itself += differs(frame[i], reference[i], drift);
        }
        if (turned + frames::FrameStream::kClearly <= itself)
            return true;
    }
    return false;
}

// Whether `frame` may read as turned round: as above, with each value exact or within the drift,
// or as `reference` cut where `frame` holds a pair and begun again, by two values more so than as
// itself (a value within the drift reads alike; however many values are unlike either way: a
// wider net than the reader's).
bool mayReadTurned(const QByteArray &frame, const QByteArray &reference)
{
    const qsizetype length = reference.size();
    if (frame.size() != length)
        return false;
    if (readsTurned(frame, reference) || readsTurned(frame, reference, kDrift))
        return true;
    for (qsizetype c = 2; c + 1 < length; ++c) {
        if (quint8(frame[c]) != 0xFF || frame[c + 1] != reference[1])
            continue;
        int cut = 0, itself = 0;
        for (qsizetype i = c + 2; i < length; ++i) {
            cut += differs(frame[i], reference[i - c], kDrift);
            itself += differs(frame[i], reference[i], kDrift);
        }
        if (cut + frames::FrameStream::kClearly <= itself)
            return true;
    }
    return false;
}

// Whether `last` reads as `before` cut where the next header stood (a pair `before` does not
// hold, the values before it alike, the next frame's first ones after it), in frames of six
// values or more with no 0xFF but the pairs' standing where they stood.
bool readsAsCut(const QByteArray &last, const QByteArray &before)
{
    const qsizetype length = last.size();
    const int count = quint8(last[1]);
    if (before.size() != length || count < 6 || count == 0xFF)
        return false;
    auto pairOn = [&](const QByteArray &bytes, qsizetype i) {
        return i + 1 < length && quint8(bytes[i]) == 0xFF && quint8(bytes[i + 1]) == count;
    };
    for (qsizetype c = 2; c + 1 < length; ++c) {
        if (!pairOn(last, c) || pairOn(before, c))
            continue;
        bool stand = true;
        for (qsizetype i = 2; i < length && stand; ++i) {
            const bool inCut = i == c || i == c + 1;
            if (!inCut && i != c + 1 && pairOn(last, i) != pairOn(before, i))
                stand = false;
            auto lone = [&](const QByteArray &b) {
                return quint8(b[i]) == 0xFF && !pairOn(b, i) && !(i > 2 && pairOn(b, i - 1));
            };
            if (!inCut && (lone(last) || lone(before)))
                stand = false;
        }
        int cut = 0;
        for (qsizetype i = 2; i < c; ++i)
            cut += differs(last[i], before[i], kDrift);
        for (qsizetype i = c + 2; i < length; ++i)
            cut += differs(last[i], before[i - c], kDrift);
        if (stand && cut <= std::max(1, count / 4))
            return true;
    }
    return false;
}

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
    const int disturbEvery = 3 + in.byte() % 10; // how dense the disturbances are (a frame in three at most, on average)
    std::seed_seq seed(data, data + size);
    std::mt19937 random(seed);
    auto draw = [&](int n) { return int(random() % unsigned(n)); };

    // The values: a pair at `pairAt` (-1: none), FE in place of FF every other frame while flipping.
    int pairAt = count >= 2 && !full && (in.byte() & 1) ? draw(count - 1) : -1;
    bool flipping = false;
    const bool steady = in.byte() & 1;
    QByteArray base; // the values but the pair

    QSet<QByteArray> sent;      // frames sent, and bytes that read exactly as one
    QSet<QByteArray> built;     // of those, the frames the unit itself built: its values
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
    int pairChanged = -100;     // the frame the pair last moved, appeared, went or began or ended flipping
    int runBegan = -100;        // the first frame of the last run of disturbances
    bool handedBeforeRun = false; // a frame was handed on in this stream right before that run
    int valuesChanged = -100;   // the frame a value last changed

    std::int64_t fedBytes = 0;
    qsizetype lastEnd = 0; // where the last frame handed on ended on the line (the stream's start)
    QList<qsizetype> ends{0}; // where it may have ended (the latest is lastEnd)
    QList<QByteArray> lastFrames; // the last two frames handed on in this stream, the last first
    // The same, as the reader weighs them where it took each last frame that reads as the one
    // before it cut for that cut frame (at a break for a frame turned round; not seen here, so
    // the checks hold with either list).
    QList<QByteArray> weighed;
    auto unlikeOf = [&](const QByteArray &frame, const QList<QByteArray> &frames) {
        int unlike = int(frame.size());
        for (const QByteArray &last : frames)
            if (last.size() == frame.size())
                unlike = std::min(unlike, unlikeValues(frame, last, kDrift));
        return unlike;
    };
    // How `frame` compares with the last frames handed on: the fewest values unlike one of them.
    // A block may prove frames on the grid before the one it hands on, which the caller never sees:
    // the reader weighs against them too. Then the one right before the frame handed on may stand
    // for the last but one (a list of its own, empty where there is none).
    QList<QByteArray> provenBefore;
    auto unlikeLast = [&](const QByteArray &frame) {
        return std::min({unlikeOf(frame, lastFrames), unlikeOf(frame, weighed), unlikeOf(frame, provenBefore)});
    };
    // The same for a frame at `start` in a chain taken after a break, whose values may have moved
    // on since (see unlikeMoved): the fewest either way.
    // Between the last two frames handed on one after the other, and before them (where the oracle
    // cannot tell which two the reader saw last, either may be the reader's).
    QByteArray steps, stepsBefore;
    QList<qsizetype> lastStarts, weighedStarts, provenStarts; // where the frames of the lists began (the earliest place)
    // The unit built them (else the evidence may be weighed against a slip's frame, or bytes
    // changed in flight that read as one of its frames shifted).
    bool lastFramesSent = true;
    auto unlikeSince = [&](const QByteArray &frame, qsizetype start) {
        int unlike = unlikeLast(frame);
        for (const auto &[frames, starts] : {std::pair{&lastFrames, &lastStarts}, std::pair{&weighed, &weighedStarts},
                                             std::pair{&provenBefore, &provenStarts}})
            for (qsizetype k = 0; k < frames->size(); ++k)
                if ((*frames)[k].size() == frame.size() && start > (*starts)[k])
                    for (const QByteArray *moved : {&steps, &stepsBefore})
                        unlike = std::min(unlike, unlikeMoved(frame, (*frames)[k], *moved,
                                                              (start - (*starts)[k] + frame.size() / 2) / frame.size()));
        return unlike;
    };
    // The same for another chain: the most any list gives.
    auto unlikeRival = [&](const QByteArray &frame) {
        const int most = std::max(unlikeOf(frame, lastFrames), unlikeOf(frame, weighed));
        return provenBefore.isEmpty() ? most : std::max(most, unlikeOf(frame, provenBefore));
    };
    // A header of `count` at `j` that the bytes fed so far show: 0xFF and the count, and for
    // the count 0xFF neither neighbour 0xFF.
    auto headerAt = [&](qsizetype j, int count) {
        const qsizetype span = count == 0xFF ? 3 : 2;
        if (j < 0 || j + span > qsizetype(fedBytes) || j + span > line.size())
            return false;
        if (quint8(line[j]) != 0xFF || quint8(line[j + 1]) != count)
            return false;
        return count != 0xFF || ((j == 0 || quint8(line[j - 1]) != 0xFF) && quint8(line[j + 2]) != 0xFF);
    };
    // Whether the line shows `frame` at `i` in a chain of three headers, each a frame apart.
    auto chained = [&](qsizetype i, const QByteArray &frame) {
        return headerAt(i - frame.size(), quint8(frame[1])) && headerAt(i + frame.size(), quint8(frame[1]));
    };
    // Whether `frame`, taken at `i` from a chain after a break, could not be the chain the
    // evidence favoured: another chain held beside it (its first header after the break, its
    // last within the taken frame) while the taken chain's last two frames read the last ones
    // handed on too little alike, or less alike by far than that chain's last frame (see above).
    // A slip from where the grid broke (the end of the last frame handed on) costs nothing for
    // one byte lost or one to three added, one for none, else three, as does one of another count.
    auto outweighed = [&](qsizetype i, const QByteArray &frame) {
        const qsizetype proof = i + frame.size();
        const int score = std::max(unlikeSince(frame, i), unlikeSince(line.mid(i - frame.size(), frame.size()), i - frame.size()));
        for (qsizetype h = std::max(lastEnd + 1, proof - 257); h + 1 < proof; ++h) {
            const int c = quint8(line[h + 1]);
            const qsizetype l = c + 2;
            if (h == i || (expectCount && c != count) || h + l <= proof || h - l <= lastEnd || !headerAt(h, c)
                || !headerAt(h - l, c))
                continue;
            // A fifth of the values unlike at most; or a quarter, where the other chain's frame is
            // unlike in twice as many and two more.
            if (score * 4 > quint8(frame[1]))
                return true;
            const QByteArray rival = line.mid(h - l, l);
            if (std::any_of(lastFrames.begin(), lastFrames.end(),
                            [&](const QByteArray &last) { return mayReadTurned(rival, last); })
                || std::any_of(weighed.begin(), weighed.end(),
                               [&](const QByteArray &last) { return mayReadTurned(rival, last); }))
                continue;
            // Where the last frame may have ended at several places (frames alike byte for byte),
            // the reader's grid broke at one of them: the rival's slip costs the most any gives.
            int slipCost = frames::FrameStream::kFarSlip;
            if (!lastFrames.isEmpty() && lastFrames.front().size() == l) {
                slipCost = 0;
                for (qsizetype end : ends) {
                    qsizetype slip = (h - end) % l;
                    if (slip > l / 2)
                        slip -= l;
                    slipCost = std::max(slipCost, slip == 0 ? 1 : slip >= -1 && slip <= 3 ? 0 : frames::FrameStream::kFarSlip);
                }
            }
            if (score + frames::FrameStream::kClearly > unlikeRival(rival) + slipCost)
                return true;
            if (score * 5 > quint8(frame[1]) && unlikeRival(rival) < 2 * score + frames::FrameStream::kClearly)
                return true;
        }
        return false;
    };
    // Where `frame`, handed on by the block that ended the line at `fedBytes` (it began at
    // `fedBefore`), stands on the line as the block proved it: the header after it came with
    // the block, or the block told the quiet line right after it.
    auto placesOf = [&](const QByteArray &frame, std::int64_t fedBefore, bool quiet) {
        QList<qsizetype> places;
        const qsizetype length = frame.size();
        const int count = quint8(frame[1]);
        // Frames are handed on in the order they stand: none before where the last one may have ended.
        const qsizetype first = std::max(qsizetype(fedBefore) - 2 * length - 3, *std::min_element(ends.begin(), ends.end()));
        for (qsizetype i = std::max<qsizetype>(0, first); i + length <= qsizetype(fedBytes) && i + length <= line.size(); ++i) {
            if (line.mid(i, length) != frame)
                continue;
            const bool atQuiet = quiet && i + length == qsizetype(fedBytes) && quint8(frame.back()) != 0xFF;
            const bool proven = headerAt(i + length, count)
                                && i + length + (count == 0xFF ? 3 : 2) > qsizetype(fedBefore);
            // A frame that reads as the last one cut waits for the frame after it, whole, or the quiet.
            const bool heldBack = headerAt(i + length, count)
                                  && ((i + 2 * length <= qsizetype(fedBytes) && i + 2 * length > qsizetype(fedBefore))
                                      || quiet);
            if (atQuiet || proven || heldBack)
                places << i;
        }
        return places;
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
            const std::int64_t fedBefore = fedBytes - block.size();
            const auto frame = reader.take(block, expectCount ? count : -1, 255, last && quiet);
            if (!frame)
                continue;
            lastHanded = k;
            if (frame->size() < 2 || quint8(frame->at(0)) != 0xFF || frame->size() != quint8(frame->at(1)) + 2)
                std::abort(); // not a frame
            QList<qsizetype> places = placesOf(*frame, fedBefore, last && quiet);
            // With no count given, a chain of three headers of another count can stand by chance
            // among the values after the last frame handed on (a code list of 255 holds many
            // 0xFF); it is searched, and taken, only once the next header of the frame it lies in
            // fails to come, up to a frame later: the chain's bytes prove it, if in an earlier
            // block, and nothing tells it from frames sent.
            if (places.isEmpty() && !expectCount && quint8(frame->at(1)) != count) {
                for (qsizetype i = lastEnd; i + frame->size() <= line.size(); ++i)
                    if (line.mid(i, frame->size()) == *frame && chained(i, *frame))
                        places << i;
            }
            if (places.isEmpty())
                std::abort(); // bytes the line did not prove
            // A frame that reads as one of the last two turned round is a break, never a frame.
            if (std::any_of(lastFrames.begin(), lastFrames.end(), [&](const QByteArray &last) {
                    return weighed.contains(last) && readsTurned(*frame, last);
                }))
                std::abort();
            // Where the grid held went on: right after the last frame handed on, or a frame later
            // where this block made the frame after a held-back one whole and proved it (the
            // reader hands on the later one; the held one is not evidence then). Frames alike
            // byte for byte can leave two places where the last one may have ended.
            const auto goesOn = [&](qsizetype place) {
                const qsizetype length = frame->size();
                const int c = quint8(frame->at(1));
                // Only a frame with a pair of its own is held back.
                const auto mayBeHeld = [&](qsizetype end) {
                    for (qsizetype i = end + 2; i + 1 < end + length; ++i)
                        if (quint8(line[i]) == 0xFF && quint8(line[i + 1]) == c)
                            return true;
                    return false;
                };
                return std::any_of(ends.begin(), ends.end(), [&](qsizetype end) {
                    return place == end
                           || (place == end + length && headerAt(end, c) && place + length > qsizetype(fedBefore)
                               && mayBeHeld(end));
                });
            };
            QList<qsizetype> onGrid;
            for (qsizetype place : places)
                if (goesOn(place))
                    onGrid << place + frame->size();
            auto handed = [&] {
                if (onGrid.isEmpty())
                    for (qsizetype place : places)
                        onGrid << place + frame->size();
                // Right after the last one: how far each value moved in a frame.
                const bool follows = !lastFrames.isEmpty() && lastFrames.front().size() == frame->size()
                                     && std::any_of(onGrid.begin(), onGrid.end(), [&](qsizetype end) {
                                            return ends.contains(end - frame->size());
                                        });
                const qsizetype start = *std::min_element(onGrid.begin(), onGrid.end()) - frame->size();
                const qsizetype size = frame->size();
                // Frames proven before it in the block, on its grid.
                provenBefore.clear();
                provenStarts.clear();
                for (qsizetype end : onGrid) {
                    const qsizetype at = end - size; // where the frame may stand
                    if (!follows && provenBefore.isEmpty() && at - size >= *std::min_element(ends.begin(), ends.end())
                        && headerAt(at - size, quint8(frame->at(1)))) {
                        provenBefore = {*frame, line.mid(at - size, size)};
                        provenStarts = {at, at - size};
                    }
                }
                const auto stepsFrom = [&](const QByteArray &before) {
                    QByteArray moved(size, 0);
                    for (qsizetype i = 0; i < size; ++i)
                        moved[i] = char(std::abs(int(quint8(frame->at(i))) - int(quint8(before[i]))));
                    return moved;
                };
                stepsBefore = steps;
                if (follows)
                    steps = stepsFrom(lastFrames.front());
                else if (!provenBefore.isEmpty())
                    steps = stepsFrom(provenBefore[1]);
                ends = onGrid;
                lastEnd = *std::max_element(ends.begin(), ends.end());
                lastFrames.prepend(*frame);
                lastStarts.prepend(start);
                lastFramesSent = std::all_of(lastFrames.begin(), lastFrames.end(),
                                             [&](const QByteArray &f) { return built.contains(f); });
                if (lastFrames.size() > 2) {
                    lastFrames.removeLast();
                    lastStarts.removeLast();
                }
                weighed.prepend(*frame);
                weighedStarts.prepend(start);
                if (weighed.size() > 2) {
                    weighed.removeLast();
                    weighedStarts.removeLast();
                }
                if (weighed.size() == 2 && readsAsCut(weighed[0], weighed[1])) {
                    weighed[0] = weighed[1];
                    weighedStarts[0] = weighedStarts[1];
                }
            };
            if (sent.contains(*frame)) {
                handed();
                continue;
            }
            // A frame the unit never sent: where the grid held went on (a slip put a data pair on
            // the next header's place), or, after a break, in a chain of three headers a frame
            // apart on the line (the values alone then told the unit's grid from it, and where
            // they changed at the slip, or the last frames handed on were such a grid's, they
            // told wrong).
            if (onGrid.isEmpty()
                && std::none_of(places.begin(), places.end(), [&](qsizetype i) { return chained(i, *frame); }))
                std::abort();
            // Taken from a chain after a break: the evidence favoured it over every chain that held.
            // (With no count given, a block may hold two frames of another count: the chain may
            // have been taken at the frame before, proven in the same block, and read on.)
            auto takenBefore = [&](qsizetype i) {
                const qsizetype before = i - frame->size();
                const QByteArray earlier = line.mid(before, frame->size());
                return before >= lastEnd && i + 2 > fedBefore && chained(before, earlier) && !outweighed(before, earlier);
            };
            if (onGrid.isEmpty()
                && std::all_of(places.begin(), places.end(), [&](qsizetype i) {
                       return !chained(i, *frame) || (outweighed(i, *frame) && !takenBefore(i));
                   }))
                std::abort();
            handed();
        }
    };

    // The values a grid on the pair reads unlike the unit's frame, beside the pairs (a byte
    // within 4 reads as the same value). Where fewer than two do (values alike all round, such
    // as all 0xFF), that grid reads the unit's frames as they were but for where the pair
    // stands, and a pair the values moved says nothing of the grid: the evidence is even.
    auto valuesTellingGrids = [&](const QByteArray &frame) {
        const QByteArray turned = frame.mid(2 + pairAt) + frame.left(2 + pairAt);
        auto pairOn = [&](const QByteArray &bytes, qsizetype i) {
            return (quint8(bytes[i]) == 0xFF && i + 1 < length && quint8(bytes[i + 1]) == count)
                   || (i > 2 && quint8(bytes[i - 1]) == 0xFF && quint8(bytes[i]) == count);
        };
        int unlike = 0;
        for (qsizetype i = 2; i < length; ++i)
            if (!pairOn(frame, i) && !pairOn(turned, i))
                unlike += std::abs(int(quint8(frame[i])) - int(quint8(turned[i]))) > 4;
        return unlike;
    };

    for (int k = 0; k < kFrames; ++k) {
        // Live values: the pair moves, appears, goes, starts or stops flipping.
        if (count >= 2 && !full && draw(6) == 0) {
            pairChanged = k;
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
            valuesChanged = k;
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
        if (wire != frame) {
            if (k - lastDisturbed >= kFramesAgain) {
                runBegan = k;
                handedBeforeRun = lastHanded >= k - 1 && lastHanded > restartedAt;
            }
            lastDisturbed = k;
        }
        sent.insert(frame); // what the unit sent (the bytes handed on must be these, wherever they came from)
        built.insert(frame);
        queue += wire;
        // Now and then the unit pauses: the line goes quiet after what it sent, now and then
        // after the next frame's first byte.
        const bool pause = draw(20) == 0;
        if (pause && draw(3) == 0) {
            queue += char(0xFF);
            line += char(0xFF);
            lastSign = 1;
            if (k - lastDisturbed >= kFramesAgain) {
                runBegan = k;
                handedBeforeRun = lastHanded >= k - 1 && lastHanded > restartedAt;
            }
            lastDisturbed = k;
        }
        feed(k, pause, pause);

        // Frames again within six frames of the last disturbance, or doubt.
        if (k - lastDisturbed == kFramesAgain && lastHanded <= lastDisturbed && !reader.inDoubt()
            && k - restartedAt > kFramesAgain)
            std::abort();
        // Values that stand still and a pair that stands: the unit's frames read like the last
        // one handed on, a grid on the pair reads them turned round, so the evidence is never
        // even for long.
        // (With few values beside the pair, too few are alike to weigh: from 6 data bytes on,
        // two of them unlike on the pair's grid.)
        const bool pairStands = steady && pairAt >= 0 && count >= 6 && !flipping && pairChanged < runBegan - 1
                                && valuesChanged < runBegan - 1 && valuesTellingGrids(frame) >= 2;
        if (k - lastDisturbed == kFramesAgain && lastHanded <= lastDisturbed && pairStands && handedBeforeRun
            && runBegan > restartedAt && lastFramesSent)
            std::abort();
        doubtFrames = reader.inDoubt() ? doubtFrames + 1 : 0;
        if (doubtFrames >= kDoubtFrames) {
            // The stream starts afresh: what was on its way is read, then a new stream begins.
            feed(k, true, false);
            line.clear();
            fedBytes = 0;
            lastEnd = 0;
            ends = {0};
            lastFrames.clear();
            weighed.clear();
            lastStarts.clear();
            weighedStarts.clear();
            lastFramesSent = true;
            steps.clear();
            stepsBefore.clear();
            provenBefore.clear();
            provenStarts.clear();
            frameStarts.clear();
            lastHeaderAt = -1000;
            reader.restart();
            doubtFrames = 0;
            restartedAt = k;
        }
    }
    feed(kFrames, true, true);
    return 0;
}
