#include "link/FrameStream.h"

#include <algorithm>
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
    base_ = 0;
    locked_ = false;
    lockedCount_ = -1;
    atStart_ = true;
    searchFrom_ = 0;
    scanned_ = 0;
    ++epoch_;
    holding_ = 0;
    breaks_ = 0;
    lastHeader_.fill(std::numeric_limits<std::int64_t>::min() / 2);
}

bool FrameStream::countFits(int count) const
{
    return count != kHeader && count <= maxCount_ && (expected_ < 0 || count == expected_);
}

bool FrameStream::isHeaderAt(qsizetype i, int count) const
{
    return at(pending_, i) == kHeader && at(pending_, i + 1) == count;
}

void FrameStream::beginSearch(std::int64_t from)
{
    if (locked_)
        ++breaks_;
    locked_ = false;
    searchFrom_ = from;
    scanned_ = from;
    ++epoch_; // the chains of an earlier search are void
    holding_ = 0;
}

void FrameStream::lock(std::int64_t header, int count)
{
    locked_ = true;
    lockedCount_ = count;
    searchFrom_ = header; // the header of the frame read next
    holding_ = 0;
}

void FrameStream::dropBefore(std::int64_t position)
{
    // Bytes are dropped in large steps, so that keeping them costs no more than reading them.
    const std::int64_t drop = position - base_;
    if (drop > 4096 && drop * 2 > pending_.size()) {
        pending_.remove(0, qsizetype(drop));
        base_ = position;
    }
}

std::optional<QByteArray> FrameStream::readLocked(bool quiet)
{
    std::optional<QByteArray> frame;
    const int count = lockedCount_;
    const std::int64_t length = count + 2;
    const std::int64_t end = base_ + pending_.size();
    std::int64_t header = searchFrom_;
    for (;;) {
        const qsizetype h = qsizetype(header - base_);
        if (end - header >= 2 && !isHeaderAt(h, count)) {
            beginSearch(header); // the line resumed after a pause off the grid
            return frame;
        }
        if (end - header < length + 2)
            break;
        if (!isHeaderAt(qsizetype(h + length), count)) {
            // No header follows: the frame was cut or lengthened and owns none of its bytes.
            beginSearch(header + 1);
            return frame;
        }
        frame = pending_.mid(h, qsizetype(length));
        header += length;
    }
    // A pause: exactly the frame's length after its header, and no 0xFF at its end.
    if (quiet && end - header == length && at(pending_, pending_.size() - 1) != kHeader) {
        frame = pending_.mid(qsizetype(header - base_), qsizetype(length));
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
        if (end - s >= 2) {
            const int count = at(pending_, qsizetype(s - base_ + 1));
            if (at(pending_, qsizetype(s - base_)) != kHeader || !countFits(count)) {
                atStart_ = false;
                ++breaks_; // the stream's first header is not there
            } else if (end - s >= count + 4) {
                atStart_ = false;
                if (isHeaderAt(qsizetype(s - base_ + count + 2), count)) {
                    frame = pending_.mid(qsizetype(s - base_), count + 2);
                    lock(s + count + 2, count);
                    return true;
                }
                ++breaks_; // no header after the first frame
            }
        }
    }
    std::vector<Chain> moved;
    bool taken = false;
    for (std::int64_t p = scanned_; p + 1 < end && !taken; ++p) {
        scanned_ = p + 1;
        const qsizetype i = qsizetype(p - base_);
        const int count = at(pending_, i + 1);
        const bool header = at(pending_, i) == kHeader && countFits(count);
        const std::int64_t length = count + 2;
        // No other header of the count in the frame before this one, all of it searched (before
        // the stream's first byte there is nothing to search).
        const bool alone = header && lastHeader_[std::size_t(count)] <= p - length
                           && (p - length + 1 >= searchFrom_ || searchFrom_ == 0);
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
                chain.due = p + length;
                moved.push_back(chain);
            } else if (chain.run >= 2) {
                --holding_; // broken
            }
        }
        slot.clear();
        if (header && !extended)
            moved.push_back(Chain{epoch_, p + length, count, 1, alone ? 1 : 0});
        if (header)
            lastHeader_[std::size_t(count)] = p;
        for (const Chain &chain : moved) {
            due_[std::size_t(chain.due % kSlots)].push_back(chain);
            // Alone in its frames for long enough, and no other chain holds: the unit's grid.
            if (chain.count == count && chain.clean >= kChainToTake && holding_ == 1) {
                frame = pending_.mid(qsizetype(p - length - base_), qsizetype(length));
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
        beginSearch(searchFrom_); // another count is asked for now
    std::optional<QByteArray> frame;
    for (;;) {
        if (locked_) {
            if (auto f = readLocked(quiet))
                frame = std::move(f);
            if (locked_)
                break;
        } else if (!search(frame)) {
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
                lock(end, count);
            }
        }
    }
    return frame;
}

} // namespace frames
