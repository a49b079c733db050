#include "link/FrameStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <limits>
#include <utility>

namespace frames {
namespace {

constexpr std::uint8_t kHeader = 0xFF;

std::uint8_t at(const QByteArray &bytes, qsizetype i) { return std::uint8_t(bytes[i]); }

// Where the bytes reach the next header's place, it holds 0xFF and the same count.
bool nextHeaderAgrees(const QByteArray &bytes, qsizetype p, int count)
{
    const qsizetype next = p + count + 2;
    return (next >= bytes.size() || at(bytes, next) == kHeader)
           && (next + 1 >= bytes.size() || at(bytes, next + 1) == count);
}

} // namespace

namespace {

std::optional<qsizetype> search(const QByteArray &block, qsizetype last, int expectedCount, bool whole)
{
    // Best a header whose next header the block holds and agrees; else one whose
    // next header lies beyond the block; for a part decode only, where nothing
    // better stands, a header whose next place disagrees.
    std::optional<qsizetype> unchecked, disagreeing;
    for (qsizetype p = 0; p <= last && p + 1 < block.size(); ++p) {
        if (at(block, p) != kHeader)
            continue;
        const int count = at(block, p + 1);
        if ((expectedCount >= 0 && count != expectedCount) || (whole && p + 1 + count >= block.size()))
            continue;
        const bool checked = p + count + 3 < block.size();
        if (!nextHeaderAgrees(block, p, count))
            disagreeing = disagreeing.value_or(p);
        else if (checked)
            return p;
        else
            unchecked = unchecked.value_or(p);
    }
    return unchecked ? unchecked : whole ? std::nullopt : disagreeing;
}

} // namespace

std::optional<qsizetype> findHeader(const QByteArray &block, qsizetype last, int expectedCount)
{
    return search(block, last, expectedCount, false);
}

std::optional<qsizetype> findFrame(const QByteArray &block, qsizetype last, int expectedCount)
{
    return search(block, last, expectedCount, true);
}

FrameStream::FrameStream() : due_(kSlots) { restart(); }

void FrameStream::restart()
{
    pending_.clear();
    lastHanded_.clear();
    beforeLast_.clear();
    lastHandedAt_ = beforeLastAt_ = -1;
    steps_.clear();
    cutSuspect_ = -1;
    base_ = 0;
    locked_ = false;
    lockedCount_ = -1;
    atStart_ = true;
    otherGridAtStart_ = false;
    firstCount_ = -1;
    searchFrom_ = 0;
    scanned_ = 0;
    ++epoch_;
    holding_ = 0;
    tracked_.clear();
    searchDue_ = 0; // the stream begins with a header
    searchCount_ = -1;
    searchSlipKnown_ = true;
    breaks_ = 0;
    lastPair_ = std::numeric_limits<std::int64_t>::min() / 2;
    lastHeader_.fill(std::numeric_limits<std::int64_t>::min() / 2);
}

bool FrameStream::countFits(int count) const
{
    return count <= maxCount_ && (expected_ < 0 || count == expected_);
}

int FrameStream::headerSpan(int count)
{
    return count == kHeader ? 3 : 2;
}

bool FrameStream::isHeaderAt(qsizetype i, int count) const
{
    if (at(pending_, i) != kHeader || at(pending_, i + 1) != count)
        return false;
    if (count != kHeader)
        return true;
    // 0xFF 0xFF stands apart: neither neighbour is 0xFF (before the stream's first byte there
    // is none). A run of 0xFF holds no such header, and a byte lost or added inside a frame of
    // 255 bytes always moves the next one.
    return (i > 0 ? at(pending_, i - 1) != kHeader : base_ == 0) && i + 2 < pending_.size()
           && at(pending_, i + 2) != kHeader;
}

bool FrameStream::dataPairFree(qsizetype header, int count) const
{
    if (count != kHeader)
        return true;
    for (qsizetype i = header + 2; i + 1 < header + count + 2; ++i)
        if (at(pending_, i) == kHeader && at(pending_, i + 1) == kHeader)
            return false;
    return true;
}

void FrameStream::beginSearch(std::int64_t from, std::int64_t due)
{
    searchCount_ = locked_ ? lockedCount_ : -1;
    searchDue_ = due;
    searchSlipKnown_ = true;
    if (locked_)
        ++breaks_;
    locked_ = false;
    searchFrom_ = from;
    scanned_ = from;
    ++epoch_; // the chains of an earlier search are void
    holding_ = 0;
    tracked_.clear();
    lastPair_ = std::numeric_limits<std::int64_t>::min() / 2;
}

void FrameStream::lock(std::int64_t header, int count)
{
    locked_ = true;
    cutSuspect_ = -1;
    firstCount_ = -1;
    lockedCount_ = count;
    searchFrom_ = header; // the header of the frame read next
    holding_ = 0;
    tracked_.clear();
}

void FrameStream::dropBefore(std::int64_t position)
{
    // Bytes are dropped in large steps, so that keeping them costs no more than reading them.
    // The byte before `position` stays: a header of the count 0xFF is judged by it.
    const std::int64_t drop = position - 1 - base_;
    if (drop > 4096 && drop * 2 > pending_.size()) {
        pending_.remove(0, qsizetype(drop));
        base_ = position - 1;
    }
}

namespace {

// Live values drift by little: weighing chains after a break, some frames after the last one
// handed on, a byte that moved no further than this reads as the same value. On the grid
// held, a grid is left only where a frame reads like the last ones turned round byte for byte,
// or so within a step or two a value (values that move every frame), clearly more so than as
// they stand.
constexpr int kDrift = 4;
// From one frame to the next, a live value moves a step or two.
constexpr int kStep = 2;

int unlikeBytes(const char *a, const char *b, qsizetype length, int drift)
{
    int unlike = 0;
    for (qsizetype i = 0; i < length; ++i)
        unlike += std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]))) > drift;
    return unlike;
}

// 0xFF and `count` at `i` of `length` bytes.
bool pairStartsAt(const char *bytes, qsizetype i, qsizetype length, std::uint8_t count)
{
    return i + 1 < length && std::uint8_t(bytes[i]) == kHeader && std::uint8_t(bytes[i + 1]) == count;
}

// Byte `i` is one of a pair of 0xFF and `count` that begins at `first` or later.
bool inPair(const char *bytes, qsizetype i, qsizetype length, std::uint8_t count, qsizetype first)
{
    return pairStartsAt(bytes, i, length, count) || (i - 1 >= first && pairStartsAt(bytes, i - 1, length, count));
}

// Values of `frame` unlike those of `last` cut at `c`, where the next frame's header stood, and
// begun again: `last`'s values up to the cut, then its first values after that header.
int unlikeCut(const char *frame, const char *last, qsizetype length, qsizetype c)
{
    return unlikeBytes(frame + 2, last + 2, c - 2, kDrift) + unlikeBytes(frame + c + 2, last + 2, length - c - 2, kDrift);
}

// How far the values moved in all, beside the pairs of 0xFF and `count` in either (a pair the
// values moved there says nothing of how far they drift), and beside those `skip` names.
template <typename Skip>
int distance(const char *a, const char *b, qsizetype length, std::uint8_t count, Skip skip)
{
    int d = 0;
    for (qsizetype i = 0; i < length; ++i)
        if (!skip(i) && !inPair(a, i, length, count, 0) && !inPair(b, i, length, count, 0))
            d += std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i])));
    return d;
}
int distance(const char *a, const char *b, qsizetype length, std::uint8_t count)
{
    return distance(a, b, length, count, [](qsizetype) { return false; });
}

// A frame with a pair at `c` read two ways against `last`: as `last` cut there and begun again,
// and as `last` itself; values unlike, and how far the values after the pair moved.
struct CutReading {
    int cut = 0;
    int itself = 0;
    int cutDistance = 0;
    int itselfDistance = 0;
};
// `steps`: how far each value moved between the last two frames handed on one after the other
// (empty where not known); one that moved further than `leap` (the low byte of a fast 16-bit
// value) may lie anywhere, so how far it moved says nothing of which reading is the unit's.
CutReading readAcrossCut(const char *frame, const char *last, qsizetype length, qsizetype c, const QByteArray &steps,
                         int leap)
{
    const auto count = std::uint8_t(last[1]);
    const auto leaps = [&](qsizetype i) { return steps.size() == length && std::uint8_t(steps[i]) > leap; };
    // The same values go unweighed in both readings: those of either register a value may be.
    const auto unweighed = [&](qsizetype k) { return leaps(c + 2 + k) || leaps(2 + k); };
    CutReading r;
    r.cut = unlikeCut(frame, last, length, c);
    r.itself = unlikeBytes(frame + 2, last + 2, c - 2, kDrift) + unlikeBytes(frame + c + 2, last + c + 2, length - c - 2, kDrift);
    r.cutDistance = distance(frame + c + 2, last + 2, length - c - 2, count, unweighed);
    r.itselfDistance = distance(frame + c + 2, last + c + 2, length - c - 2, count, unweighed);
    return r;
}

// Where few values tell the two readings apart (values beside a pair equal in pairs), how far
// they moved decides: a value drifts a little from frame to frame, a reading off the grid puts
// another register's value in its place.
constexpr int kFar = 8; // four times as far, and more than a few steps
bool clearlyCloser(int unlike, int distance, int otherUnlike, int otherDistance, bool pairsStand)
{
    return unlike + FrameStream::kClearly <= otherUnlike
           || (pairsStand && unlike < otherUnlike && 4 * distance + kFar <= otherDistance);
}

// The pairs of 0xFF and the count stand where they stood, and no other value is 0xFF: the values
// did not move a pair, nor hold the bytes a pair is made of. Where they did, or the frame holds
// too few values beside its pair to weigh, a frame read off the grid can lie as close by
// chance, and how far the values moved says nothing.
constexpr int kFewestValuesToWeigh = 6;
// Frames from one at `from` to one at `to`, of `length` bytes, the odd bytes a slip adds or loses rounded.
std::int64_t framesSince(std::int64_t from, std::int64_t to, qsizetype length)
{
    return (to - from + length / 2) / length;
}

// Values weighed with an allowance for how far they moved (see FrameStream::driftAllowance): in
// fewer, one value more or less alike decides, and a frame read off the grid passes by chance.
constexpr int kFewestValuesToWeighMoved = 4;
// Further back than this many frames, a last frame weighed without that allowance tells a chain's
// frame only where each value still reads alike: the values moved since, and a frame read off the
// grid lies as close by chance as the unit's own.
constexpr std::int64_t kFramesFresh = 8;
// `cutAt`: the place of the next frame's header in a frame read across a cut, which is no pair.
bool pairsStand(const char *frame, const char *reference, qsizetype length, qsizetype cutAt = -1)
{
    const std::uint8_t count = std::uint8_t(reference[1]);
    if (count < kFewestValuesToWeigh)
        return false;
    const auto pairAt = [&](const char *bytes, qsizetype i) { return pairStartsAt(bytes, i, length, count); };
    const auto loneHeader = [&](const char *bytes, qsizetype i) {
        return std::uint8_t(bytes[i]) == kHeader && !pairAt(bytes, i) && i != cutAt;
    };
    for (qsizetype i = 2; i < length; ++i) {
        if (i != cutAt && pairAt(frame, i) != pairAt(reference, i))
            return false;
        if (loneHeader(frame, i) || loneHeader(reference, i))
            return false;
    }
    return true;
}

// Frames of enough values to weigh whose pairs of 0xFF and the count stand at the same places.
bool pairsAlike(const char *frame, const char *reference, qsizetype length)
{
    const std::uint8_t count = std::uint8_t(reference[1]);
    if (count < kFewestValuesToWeigh)
        return false;
    for (qsizetype i = 2; i < length; ++i)
        if (pairStartsAt(frame, i, length, count) != pairStartsAt(reference, i, length, count))
            return false;
    return true;
}

// Bytes of `frame` unlike `reference` turned round by `turn` (its bytes from `turn` on, then
// the bytes before), and unlike `reference` itself, both counted on the values alone: not on
// the header, nor where the turned reference puts its header (0xFF and the count in both, on
// a grid on the pair and where values moved the pair there alike).
struct TurnedUnlike {
    int turned = 0;
    int itself = 0;
    int turnedDistance = 0;
    int itselfDistance = 0;
};
TurnedUnlike unlikeTurned(const char *frame, const QByteArray &reference, qsizetype turn, int drift)
{
    const qsizetype length = reference.size();
    const qsizetype header = length - turn; // where the turned reference has its header
    const char *ref = reference.constData();
    TurnedUnlike u;
    u.turned = unlikeBytes(frame + 2, ref + turn + 2, header - 2, drift)
               + unlikeBytes(frame + header + 2, ref + 2, turn - 2, drift);
    u.itself = unlikeBytes(frame + 2, ref + 2, header - 2, drift)
               + unlikeBytes(frame + header + 2, ref + header + 2, turn - 2, drift);
    const auto count = std::uint8_t(reference[1]);
    u.turnedDistance = distance(frame + 2, ref + turn + 2, header - 2, count)
                       + distance(frame + header + 2, ref + 2, turn - 2, count);
    u.itselfDistance = distance(frame + 2, ref + 2, header - 2, count)
                       + distance(frame + header + 2, ref + header + 2, turn - 2, count);
    return u;
}

// Values of `frame` unlike `reference`'s: where either holds a pair of 0xFF and the count, the
// values moved it there (or away), which says nothing of the grid. Those that cannot be
// compared so, beyond half the values, count as unlike: a likeness needs values to rest on.
// `allowance`, where given: by how much each value may have moved since the reference, or
// kNotComparable where it moves too fast to be compared at all.
constexpr int kNotComparable = -1;
int unlikeValues(const char *frame, const QByteArray &reference, int drift, const int *allowance = nullptr)
{
    const qsizetype length = reference.size();
    const std::uint8_t count = std::uint8_t(reference[1]);
    int unlike = 0;
    int compared = 0;
    int all = 0;
    for (qsizetype i = 2; i < length; ++i) {
        const int moved = std::abs(int(std::uint8_t(frame[i])) - int(std::uint8_t(reference[i])));
        const int may = allowance ? allowance[i] : drift;
        const bool differs = moved > (may == kNotComparable ? drift : may);
        all += differs;
        if (may == kNotComparable || inPair(frame, i, length, count, 2)
            || inPair(reference.constData(), i, length, count, 2))
            continue;
        ++compared;
        unlike += differs;
    }
    return compared >= 3 && compared * 2 >= int(length - 2) ? unlike : all;
}

} // namespace

FrameStream::Likeness FrameStream::likeness(const char *frame, qsizetype length, int drift, std::int64_t start) const
{
    // Values drift little: the unit's next frame is much like the last ones, while a grid on a
    // data pair reads them turned round by the pair's distance from the header.
    Likeness l{int(length), int(length), false};
    Allowance allowance; // on the stack: weighed for every chain's frame after a break
    for (const auto &[reference, handedAt] : {std::pair{&lastHanded_, lastHandedAt_}, std::pair{&beforeLast_, beforeLastAt_}}) {
        if (reference->size() != length)
            continue;
        // Only where the values can be weighed: a frame read off the grid can lie within a wide
        // allowance by chance where few values stand beside the pairs, or the pairs moved.
        const bool allowed = start >= 0 && pairsAlike(frame, reference->constData(), length)
                             && driftAllowance(allowance, frame, reference->constData(), handedAt, start, length, drift);
        const int unlike = unlikeValues(frame, *reference, drift, allowed ? allowance.data() : nullptr);
        l.unlike = std::min(l.unlike, unlike);
        const bool stale = start >= 0 && !allowed && handedAt >= 0 && framesSince(handedAt, start, length) > kFramesFresh;
        if (!stale || unlike == 0)
            l.unlikeFresh = std::min(l.unlikeFresh, unlike);
        int tried = 0;
        for (qsizetype o = 2; o + 1 < length && tried < kMaxTurns && !l.turned; ++o) {
            if (!pairStartsAt(reference->constData(), o, length, at(*reference, 1)))
                continue;
            ++tried;
            const TurnedUnlike u = unlikeTurned(frame, *reference, o, drift);
            l.turned = clearlyCloser(u.turned, u.turnedDistance, u.itself, u.itselfDistance,
                                     pairsStand(frame, reference->constData(), length));
        }
        // A frame cut short at `c` and the next one's start: the last frame's values up to the
        // cut, then its header and first values again, where the next header stood on a data
        // pair of the frame after the cut. Its values come from two frames: they drift.
        const int count = at(*reference, 1);
        tried = 0;
        for (qsizetype c = 2; c + 1 < length && tried < kMaxTurns && !l.turned; ++c) {
            if (!pairStartsAt(frame, c, length, std::uint8_t(count)))
                continue;
            ++tried;
            const char *last = reference->constData();
            const CutReading r = readAcrossCut(frame, last, length, c, steps_, kMostAllowed - kDrift);
            l.turned = r.cut <= std::max(1, count / 4)
                       && clearlyCloser(r.cut, r.cutDistance, r.itself, r.itselfDistance,
                                        pairsStand(frame, last, length, c));
        }
    }
    return l;
}

bool FrameStream::readsTurned(const char *frame, qsizetype length) const
{
    // Values that stand read exactly as they were; values that move every frame (a running
    // engine's) move a step or two from one frame to the next, and only within that does a frame
    // read off the grid show as the last one turned round. Further, it is new values.
    return likeness(frame, length, 0).turned || likeness(frame, length, kStep).turned;
}

bool FrameStream::driftAllowance(Allowance &allowance, const char *frame, const char *reference,
                                 std::int64_t referenceAt, std::int64_t start, qsizetype length, int drift) const
{
    // Some frames on, a value has moved on as far each frame as it moved between the last two
    // frames handed on one after the other: a slow value stays within a few steps, while the
    // low byte of a fast 16-bit value may lie anywhere and says nothing. A value of 0xFF beside
    // the pairs is weighed as it stands: a frame read off the grid puts 0xFF where a header
    // stood, which lies anywhere.
    if (referenceAt < 0 || start <= referenceAt || steps_.size() != length)
        return false;
    const std::int64_t frames = framesSince(referenceAt, start, length);
    const auto count = std::uint8_t(reference[1]);
    allowance.fill(drift);
    int weighed = 0;
    for (qsizetype i = 2; i < length; ++i) {
        const std::int64_t may = drift + std::int64_t(std::uint8_t(steps_[i])) * frames;
        const bool ff = std::uint8_t(frame[i]) == kHeader || std::uint8_t(reference[i]) == kHeader;
        allowance[std::size_t(i)] = ff ? drift : may > kMostAllowed ? kNotComparable : int(may);
        weighed += !ff && may <= kMostAllowed && !inPair(reference, i, length, count, 2);
    }
    // Enough values other than 0xFF left to weigh, else each value counts as it stands.
    return weighed >= kFewestValuesToWeighMoved;
}

int FrameStream::slipCost(std::int64_t first, std::int64_t header, int count) const
{
    const std::int64_t length = count + 2;
    // A chain that began more than a frame after the break began after another slip.
    if (!searchSlipKnown_ || first > searchDue_ + length + 3)
        return 0;
    if (searchCount_ >= 0 && count != searchCount_)
        return kFarSlip;
    std::int64_t slip = ((header - searchDue_) % length + length) % length;
    if (slip > length / 2)
        slip -= length;
    // One byte lost, or one to three inserted, is how a line slips.
    if (slip >= -1 && slip <= 3 && slip != 0)
        return 0;
    return slip == 0 ? 1 : kFarSlip;
}

void FrameStream::track(const Chain &chain, std::int64_t header)
{
    for (Holding &h : tracked_) {
        if (h.id == chain.id) {
            h.header = header;
            h.unlike = chain.unlike;
            h.turned = chain.turned;
            return;
        }
    }
    if (int(tracked_.size()) < kMaxRivals)
        tracked_.push_back(Holding{chain.id, chain.first, header, chain.count, chain.unlike, chain.turned});
}

void FrameStream::untrack(std::int64_t id)
{
    for (auto it = tracked_.begin(); it != tracked_.end(); ++it) {
        if (it->id == id) {
            tracked_.erase(it);
            return;
        }
    }
}

bool FrameStream::longerGridMayHold(const Chain &chain, std::int64_t header) const
{
    // Where the count is not known, a chain of a shorter count chains three headers before the
    // broken grid's own chain can show two: that one is given the bytes to show them (its first
    // header within a frame and a slip of the break, its second a frame on).
    // At the stream's start, the first header's count stands for the broken grid's.
    const int broken = searchCount_ >= 0 ? searchCount_ : firstCount_;
    if (expected_ >= 0 || broken < 0 || chain.count == broken)
        return false;
    const std::int64_t length = broken + 2;
    return header < searchFrom_ + 2 * length + 3 + headerSpan(broken);
}

bool FrameStream::favoured(const Chain &chain, std::int64_t header) const
{
    if (chain.turned)
        return false; // what a grid on a data pair reads
    // Its last two frames must read like the last ones handed on (at most a fifth of the values
    // unlike): where they do not (values that jump, no last frame to compare with, a frame read
    // across a slip) the slip alone proves nothing.
    // A quarter, where every other chain's frame is unlike them in twice as many and two more:
    // a few values that jumped together (switches) while the line slipped.
    const bool fewUnlike = chain.recent * 5 <= chain.count;
    if (!fewUnlike && chain.recent * 4 > chain.count)
        return false;
    if (holding_ == 1)
        return false; // no other chain holds: the line proves the grid by itself, or nothing does
    if (holding_ > int(tracked_.size()))
        return false; // more chains hold than the evidence weighs: even
    // Of the chains, the one whose frame is most like the last ones and whose slip is likeliest,
    // by a clear margin over those that do not read the last frames turned round.
    const int score = chain.recent + slipCost(chain.first, header, chain.count);
    for (const Holding &other : tracked_) {
        if (other.id == chain.id)
            continue;
        if (other.turned ? chain.recent > other.unlike
                         : score + kClearly > other.unlike + slipCost(other.first, other.header, other.count))
            return false;
        if (!fewUnlike && other.unlike < 2 * chain.recent + kClearly)
            return false;
    }
    return true;
}

void FrameStream::noteHanded(const QByteArray &frame, std::int64_t start)
{
    // How far each value moved from one frame to the next, kept until two frames in a row are
    // handed on again.
    if (lastHandedAt_ >= 0 && start == lastHandedAt_ + frame.size() && lastHanded_.size() == frame.size()) {
        steps_.resize(frame.size());
        for (qsizetype i = 0; i < frame.size(); ++i)
            steps_[i] = char(std::abs(int(std::uint8_t(frame[i])) - int(std::uint8_t(lastHanded_[i]))));
    }
    beforeLast_ = std::exchange(lastHanded_, frame);
    beforeLastAt_ = std::exchange(lastHandedAt_, start);
}

bool FrameStream::readsAsCut(const char *frame, const QByteArray &before, bool evenWherePairStood) const
{
    const qsizetype length = before.size();
    if (length < 2)
        return false;
    const auto count = std::uint8_t(before[1]);
    const char *last = before.constData();
    int tried = 0;
    for (qsizetype c = 2; c + 1 < length && tried < kMaxTurns; ++c) {
        if (!pairStartsAt(frame, c, length, count))
            continue;
        ++tried;
        // A pair the frame before did not hold, the values before it alike, the next frame's
        // first values after it: the frame before, cut where the next header stood.
        // Only in frames whose values can be weighed (six or more, no 0xFF but the pairs'): in
        // fewer, or with values that hold 0xFF, a frame reads so by chance.
        if (!pairStartsAt(last, c, length, count)) {
            if (unlikeCut(frame, last, length, c) <= std::max(1, int(count) / 4) && pairsStand(frame, last, length, c))
                return true;
            continue;
        }
        // Where the frame before held that pair too, the values after it read closer to its
        // first values than to its own.
        if (!evenWherePairStood)
            continue;
        const CutReading r = readAcrossCut(frame, last, length, c, steps_, kMostAllowed - kDrift);
        if (r.cut < r.itself
            || (r.cut == r.itself && pairsStand(frame, last, length, c) && 4 * r.cutDistance + kFar <= r.itselfDistance))
            return true;
    }
    return false;
}

void FrameStream::forgetCutFrame()
{
    if (beforeLast_.size() == lastHanded_.size() && readsAsCut(lastHanded_.constData(), beforeLast_, false)) {
        lastHanded_ = beforeLast_;
        lastHandedAt_ = beforeLastAt_;
    }
}

std::optional<FrameStream::Grid> FrameStream::grid() const
{
    if (!locked_)
        return std::nullopt;
    // The bytes after the last proven header are not proven yet: where a header on the grid
    // among them does not read as one, the line slipped and the grid is not known.
    const int length = lockedCount_ + 2;
    for (qsizetype i = qsizetype(searchFrom_ - base_); i < pending_.size(); i += length) {
        if (std::uint8_t(pending_[i]) != kHeader
            || (i + 1 < pending_.size() && std::uint8_t(pending_[i + 1]) != std::uint8_t(lockedCount_)))
            return std::nullopt;
    }
    return Grid{length, int((base_ + pending_.size() - searchFrom_) % length)};
}

std::optional<QByteArray> FrameStream::readLocked(bool quiet, std::int64_t &heldFrameAt)
{
    std::optional<QByteArray> frame;
    // A frame held back and handed on now is evidence of the unit's values only where the caller
    // gets it: the block's last frame is noted by take().
    heldFrameAt = -1;
    const auto handOn = [&](qsizetype h, std::int64_t length, bool held) {
        frame = pending_.mid(h, qsizetype(length));
        heldFrameAt = held ? base_ + h : -1;
        if (!held)
            noteHanded(*frame, base_ + h);
    };
    const int count = lockedCount_;
    const std::int64_t length = count + 2;
    const std::int64_t end = base_ + pending_.size();
    std::int64_t header = searchFrom_;
    for (;;) {
        const qsizetype h = qsizetype(header - base_);
        if (end - header >= headerSpan(count) && !isHeaderAt(h, count)) {
            beginSearch(header, header); // the line resumed after a pause off the grid
            return frame;
        }
        if (end - header < length + headerSpan(count))
            break;
        if (!isHeaderAt(qsizetype(h + length), count) || !dataPairFree(h, count)) {
            // No header follows: the frame was cut or lengthened and owns none of its bytes.
            beginSearch(header + 1, header + length);
            return frame;
        }
        if (readsTurned(pending_.constData() + h, qsizetype(length))) {
            // The last frame turned round: the grid slipped onto a data pair where the line
            // looks undisturbed (a stray pair, a frame cut by the pair's distance).
            forgetCutFrame();
            beginSearch(header + 1, header);
            return frame;
        }
        bool held = false;
        if (header == cutSuspect_
            || (lastHanded_.size() == length && readsAsCut(pending_.constData() + h, lastHanded_, true))) {
            // It reads as the last frame cut where the next header stood: the frame after it tells.
            // Turned round, it was that cut frame, never sent; else a frame whose values moved.
            cutSuspect_ = header;
            held = true;
            if (end - header < 2 * length) {
                if (!quiet)
                    break;
            } else if (readsTurned(pending_.constData() + h + length, qsizetype(length))) {
                beginSearch(header + length + 1, header + length);
                return frame;
            }
        }
        handOn(h, length, held);
        header += length;
    }
    // A pause: exactly the frame's length after its header, and no 0xFF at its end.
    if (quiet && end - header == length && at(pending_, pending_.size() - 1) != kHeader
        && dataPairFree(qsizetype(header - base_), count)
        && !readsTurned(pending_.constData() + (header - base_), qsizetype(length))) {
        handOn(qsizetype(header - base_), length, false);
        header = end;
    }
    searchFrom_ = header;
    dropBefore(header);
    return frame;
}

bool FrameStream::search(std::optional<QByteArray> &frame)
{
    const std::int64_t end = base_ + pending_.size();
    if (atStart_) {
        // The stream begins with a header: its first frame is proven by the next header alone.
        // Until that header has come, the chains are searched too (a first header that is none
        // may promise a long frame).
        const std::int64_t s = searchFrom_;
        if (end - s >= 2 && end - s >= headerSpan(at(pending_, qsizetype(s - base_ + 1)))) {
            const int count = at(pending_, qsizetype(s - base_ + 1));
            if (!countFits(count) || !isHeaderAt(qsizetype(s - base_), count)) {
                atStart_ = false;
                ++breaks_; // the stream's first header is not there
            } else if (count == kHeader) {
                atStart_ = false;
                firstCount_ = count;
                ++breaks_; // a first frame of 255 bytes waits for a chain, as after a break
            } else if (end - s >= count + 2 + headerSpan(count)) {
                atStart_ = false;
                // Frames of another count chained inside it: the first header may be the unit's
                // own header cut by a slip, so the first frame waits for a chain, as after a break.
                if (!otherGridAtStart_ && isHeaderAt(qsizetype(s - base_ + count + 2), count)) {
                    frame = pending_.mid(qsizetype(s - base_), count + 2);
                    noteHanded(*frame, s);
                    lock(s + count + 2, count);
                    return true;
                }
                firstCount_ = count;
                ++breaks_; // no header after the first frame
            }
        }
    }
    std::vector<Chain> moved;
    bool taken = false;
    for (std::int64_t p = scanned_; p + 1 < end && !taken; ++p) {
        const qsizetype i = qsizetype(p - base_);
        const int count = at(pending_, i + 1);
        if (p + headerSpan(count) > end)
            break; // the byte that tells whether 0xFF 0xFF is a header is still to come
        scanned_ = p + 1;
        if (p - 2 >= base_ && at(pending_, i - 2) == kHeader && at(pending_, i - 1) == kHeader)
            lastPair_ = std::max(lastPair_, p - 2);
        const bool header = countFits(count) && isHeaderAt(i, count);
        const std::int64_t length = count + 2;
        // No other header of the count in the frame before this one, all of it searched (before
        // the stream's first byte there is nothing to search).
        // A frame of 255 bytes holds no 0xFF 0xFF at all (its headers stand apart).
        const bool alone = header && lastHeader_[std::size_t(count)] <= p - length
                           && (p - length + 1 >= searchFrom_ || searchFrom_ == 0)
                           && (count != kHeader || lastPair_ < p - length + 2);
        moved.clear();
        bool extended = false;
        auto &slot = due_[std::size_t(p % kSlots)];
        for (Chain &chain : slot) {
            if (chain.epoch != epoch_ || chain.due != p)
                continue;
            if (header && chain.count == count) {
                extended = true;
                if (++chain.run == 2)
                    ++holding_;
                chain.clean = alone ? chain.clean + 1 : 0;
                chain.lone = holding_ == 1 ? chain.lone + 1 : 0;
                // Only where the evidence is weighed (few chains hold) is the frame compared.
                if (holding_ <= kMaxRivals) {
                    const char *ended = pending_.constData() + (p - length - base_);
                    const Likeness l = likeness(ended, qsizetype(length), kDrift, p - length);
                    chain.unlike = l.unlike;
                    chain.recent = std::max(l.unlikeFresh, std::exchange(chain.unlikeFresh, l.unlikeFresh));
                    chain.turned = likeness(ended, qsizetype(length), 0).turned;
                }
                chain.due = p + length;
                if (atStart_ && chain.run >= kChainToTake && count != at(pending_, qsizetype(searchFrom_ - base_ + 1)))
                    otherGridAtStart_ = true;
                track(chain, p);
                moved.push_back(chain);
            } else if (chain.run >= 2) {
                --holding_; // broken
                untrack(chain.id);
                searchSlipKnown_ = false; // the line slipped again: where the grid lies is not known
            }
        }
        slot.clear();
        if (header && !extended)
            moved.push_back(Chain{epoch_, p + length, nextId_++, p, count, 1, alone ? 1 : 0, 0, int(length), int(length), int(length), false});
        if (header)
            lastHeader_[std::size_t(count)] = p;
        for (const Chain &chain : moved) {
            due_[std::size_t(chain.due % kSlots)].push_back(chain);
            if (taken || chain.count != count || chain.run < kChainToTake)
                continue;
            // Alone in its frames for long enough with no other chain holding (the line proves
            // the grid by itself), or the only one holding for longer, its last frame alone and not
            // reading the last ones turned round (a pair in its data comes and goes), or the chain
            // the evidence favours: the unit's grid.
            const auto aloneLongEnough = [&] {
                return chain.clean >= kChainToTake
                       || (chain.lone >= kLoneHeaders && chain.clean > 0
                           && !readsTurned(pending_.constData() + (p - length - base_), qsizetype(length)));
            };
            if ((holding_ == 1 && !chain.turned && !longerGridMayHold(chain, p) && aloneLongEnough())
                || favoured(chain, p)) {
                frame = pending_.mid(qsizetype(p - length - base_), qsizetype(length));
                noteHanded(*frame, p - length);
                lock(p, count);
                if (std::exchange(atStart_, false))
                    ++breaks_; // the stream's first header was none
                taken = true;
            }
        }
    }
    if (!taken && !atStart_)
        dropBefore(std::max<std::int64_t>(base_, scanned_ - 2 * kSlots));
    return taken;
}

std::optional<QByteArray> FrameStream::take(const QByteArray &block, int expectedCount, int maxCount, bool quiet)
{
    expected_ = expectedCount;
    maxCount_ = maxCount;
    pending_.append(block);
    if (locked_ && !countFits(lockedCount_))
        beginSearch(searchFrom_, searchFrom_); // another count is asked for now
    std::optional<QByteArray> frame;
    std::int64_t heldUnnotedAt = -1; // where the frame to return began, held back and not evidence yet
    for (;;) {
        if (locked_) {
            std::int64_t heldAt = -1;
            if (auto f = readLocked(quiet, heldAt)) {
                frame = std::move(f);
                heldUnnotedAt = heldAt;
            }
            if (locked_)
                break;
        } else if (search(frame)) {
            heldUnnotedAt = -1;
        } else {
            break;
        }
    }
    // A quiet line after a stream's first frame alone: proven as at any pause.
    if (quiet && atStart_ && !locked_) {
        const std::int64_t s = searchFrom_;
        const std::int64_t end = base_ + pending_.size();
        if (end - s >= 2) {
            const int count = at(pending_, qsizetype(s - base_ + 1));
            if (end - s == count + 2 && at(pending_, pending_.size() - 1) != kHeader) {
                atStart_ = false;
                frame = pending_.mid(qsizetype(s - base_), count + 2);
                heldUnnotedAt = -1;
                noteHanded(*frame, s);
                lock(end, count);
            }
        }
    }
    if (heldUnnotedAt >= 0)
        noteHanded(*frame, heldUnnotedAt);
    return frame;
}

} // namespace frames
