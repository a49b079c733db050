#include "link/FrameStream.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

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

void FrameStream::restart()
{
    pending_.clear();
    locked_ = false;
    lockedCount_ = -1;
    proven_ = false;
    due_.reset();
    known_.reset();
    first_.reset();
}

bool FrameStream::candidate(qsizetype p, int expectedCount, int maxCount) const
{
    if (p + 1 >= pending_.size() || at(pending_, p) != kHeader)
        return false;
    const int count = at(pending_, p + 1);
    return (expectedCount < 0 || count == expectedCount) && count <= maxCount;
}

bool FrameStream::search(int expectedCount, int maxCount)
{
    if (due_) {
        if (const auto found = relock(); found.has_value())
            return *found;
    }
    const qsizetype size = pending_.size();
    std::optional<qsizetype> waiting; // the earliest header whose next one has not come yet
    for (qsizetype p = 0; p + 1 < size; ++p) {
        if (!candidate(p, expectedCount, maxCount))
            continue;
        const int count = at(pending_, p + 1);
        const qsizetype next = p + count + 2;
        if (next + 1 >= size) {
            waiting = waiting.value_or(p);
            continue;
        }
        // No header follows: garbage, or a frame cut or lengthened. It owns none of its
        // bytes: the search goes on inside it.
        if (at(pending_, next) != kHeader || at(pending_, next + 1) != count)
            continue;
        if (waiting) {
            // An earlier header may still be the frame's: only a longer chain outweighs it.
            const qsizetype third = next + count + 2;
            if (third + 1 >= size || at(pending_, third) != kHeader || at(pending_, third + 1) != count)
                continue;
        }
        pending_.remove(0, p);
        if (count != lockedCount_) {
            known_.reset(); // another list: its frames look otherwise
            first_.reset();
        }
        locked_ = true;
        lockedCount_ = count;
        return true;
    }
    if (waiting)
        pending_.remove(0, *waiting);
    else if (size > 0)
        pending_.remove(0, at(pending_, size - 1) == kHeader ? size - 1 : size);
    return false;
}

FrameStream::Pattern FrameStream::patternAt(qsizetype p) const
{
    // Pairs wholly inside the frame: the last byte's partner is the next header.
    Pattern pattern{0};
    const qsizetype length = lockedCount_ + 2;
    for (qsizetype o = 1; o + 1 < length && p + o + 1 < pending_.size(); ++o)
        if (at(pending_, p + o) == kHeader && at(pending_, p + o + 1) == lockedCount_)
            pattern.push_back(o);
    return pattern;
}

namespace {

// How many places hold a header-like pair in one frame and not in the other.
qsizetype differing(const std::vector<qsizetype> &a, const std::vector<qsizetype> &b)
{
    qsizetype common = 0;
    for (qsizetype o : a)
        common += std::count(b.begin(), b.end(), o);
    return qsizetype(a.size() + b.size()) - 2 * common;
}

// Whether `moved` is `pattern` moved along a frame of `length` bytes by some bytes: what a
// grid off the unit's reads where the data hold header-like pairs in the same places.
bool movedAlong(const std::vector<qsizetype> &pattern, const std::vector<qsizetype> &moved, qsizetype length)
{
    if (pattern.size() != moved.size() || pattern.size() < 2)
        return false;
    for (qsizetype shift = 1; shift < length; ++shift) {
        bool all = true;
        for (qsizetype o : pattern)
            all = all && std::count(moved.begin(), moved.end(), (o + shift) % length) == 1;
        if (all)
            return true;
    }
    return false;
}

} // namespace

const std::optional<FrameStream::Pattern> &FrameStream::reference() const { return known_ ? known_ : first_; }

bool FrameStream::offGrid(const Pattern &pattern) const
{
    return reference() && pattern != *reference() && movedAlong(*reference(), pattern, lockedCount_ + 2);
}

std::optional<bool> FrameStream::relock()
{
    // The grid was lost where a header was due at `due_`. Of the headers with the old count,
    // the one whose frame holds header-like pairs where the frames before did wins, then the
    // one that the fewest lost or inserted bytes explain (the nearest; a frame cut short is
    // bytes lost), a lost byte before an inserted one. Until every place that could win has
    // come whole, nothing is decided.
    const int count = lockedCount_;
    const qsizetype length = count + 2;
    const qsizetype due = *due_;
    const qsizetype size = pending_.size();
    const auto unlike = [&](qsizetype p) { return reference() ? differing(patternAt(p), *reference()) : 0; };
    const auto rank = [&](qsizetype p) {
        const qsizetype distance = p - due;
        return std::tuple(unlike(p), distance < 0 ? -distance : distance, distance > 0);
    };
    // A frame past the due place and half one more: where the frame after a broken one begins.
    const qsizetype window = due + length + length / 2;
    std::optional<qsizetype> best;
    std::optional<decltype(rank(0))> bestRank;
    bool unsettled = false; // a place not whole yet that could still win
    for (qsizetype p = 0; p <= window; ++p) {
        const bool header = p + 1 >= size || (at(pending_, p) == kHeader && at(pending_, p + 1) == count);
        if (!header)
            continue;
        if (p + length > size) {
            // Its frame has not come whole: at best it holds the old pattern.
            auto hoped = rank(p);
            std::get<0>(hoped) = 0;
            unsettled = unsettled || !bestRank || hoped < *bestRank;
            continue;
        }
        if (const auto r = rank(p); !bestRank || r < *bestRank) {
            best = p;
            bestRank = r;
        }
    }
    if (unsettled)
        return false; // wait for more bytes
    due_.reset();
    if (!best)
        return std::nullopt; // no header of the old grid near: search afresh
    pending_.remove(0, *best);
    locked_ = true;
    return true;
}

std::optional<QByteArray> FrameStream::take(const QByteArray &block, int expectedCount, int maxCount, bool quiet)
{
    pending_.append(block);
    std::optional<QByteArray> frame;
    for (;;) {
        if (!locked_ && !search(expectedCount, maxCount))
            break;
        if (pending_.isEmpty())
            break;
        const qsizetype length = lockedCount_ + 2;
        const auto headerAt = [&](qsizetype p) {
            return p >= pending_.size()
                   || (at(pending_, p) == kHeader && (p + 1 >= pending_.size() || at(pending_, p + 1) == lockedCount_));
        };
        if (!headerAt(0)) {
            // Off the grid (garbage, a lost byte, a changed list): the header was due here.
            locked_ = false;
            due_ = 0;
            continue;
        }
        if (pending_.size() >= length + 2 && !headerAt(length)) {
            // No header follows: the frame was cut or lengthened (a lost or an inserted byte)
            // and owns none of its bytes. The next header was due where it ends.
            if (!known_ && !first_)
                first_ = patternAt(0); // the stream's first frame: all it shows of the unit's grid
            locked_ = false;
            proven_ = false;
            due_ = length - 1;
            pending_.remove(0, 1);
            continue;
        }
        const Pattern first = patternAt(0);
        if (!known_ && !first_ && pending_.size() >= length + 2)
            first_ = first; // until a frame is proven: the stream's first frame that a header followed
        if (pending_.size() >= length + 2 && offGrid(first)) {
            // The pattern of the frames moved along: read off the unit's grid, whose header
            // was due here and lies elsewhere.
            locked_ = false;
            proven_ = false;
            pending_.remove(0, 1);
            due_ = -1;
            continue;
        }
        if (pending_.size() < 2 * length + 2) {
            // The frame after it has not come whole with a header after it. Only a quiet line
            // proves the last frames before a pause: on a grid already proven, each with the
            // pattern of the frames before and followed by a header or by nothing.
            const bool whole = pending_.size() == length || (pending_.size() > length && at(pending_, length) == kHeader);
            if (quiet && whole && proven_ && known_ && first == *known_) {
                frame = pending_.left(length);
                pending_.remove(0, length);
                continue;
            }
            break;
        }
        // Two frames, each followed by a header: the first is handed on where the second shows
        // the same pattern (the pattern of the frames before, or new data in two frames).
        if (headerAt(2 * length) && first == patternAt(length)) {
            known_ = first;
            proven_ = true;
            frame = pending_.left(length);
        }
        pending_.remove(0, length);
    }
    return frame;
}

} // namespace frames
