#include "link/FrameStream.h"

#include <cstdint>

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
        if (at(pending_, next) != kHeader || at(pending_, next + 1) != count) {
            // No header follows: garbage after a frame, or no frame. Either way what
            // it spans is no place to look for a header (it would be its data).
            p = next - 1;
            continue;
        }
        if (waiting) {
            // An earlier header may still be the frame's: only a longer chain outweighs it.
            const qsizetype third = next + count + 2;
            if (third + 1 >= size || at(pending_, third) != kHeader || at(pending_, third + 1) != count)
                continue;
        }
        pending_.remove(0, p);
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

std::optional<QByteArray> FrameStream::take(const QByteArray &block, int expectedCount, int maxCount)
{
    pending_.append(block);
    std::optional<QByteArray> frame;
    for (;;) {
        if (!locked_ && !search(expectedCount, maxCount))
            break;
        if (pending_.isEmpty())
            break;
        const qsizetype length = lockedCount_ + 2;
        const bool header = at(pending_, 0) == kHeader && (pending_.size() < 2 || at(pending_, 1) == lockedCount_);
        if (!header) {
            // Off the grid (garbage, a lost byte, a changed list): search again from here.
            locked_ = false;
            continue;
        }
        if (pending_.size() < length)
            break;
        // The bytes after the frame, as far as they have come, must begin the next header.
        const bool followed = (pending_.size() <= length || at(pending_, length) == kHeader)
                              && (pending_.size() <= length + 1 || at(pending_, length + 1) == lockedCount_);
        if (followed)
            frame = pending_.left(length);
        else
            locked_ = false;
        pending_.remove(0, length);
    }
    return frame;
}

} // namespace frames
