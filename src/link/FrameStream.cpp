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

bool FrameStream::fits(int count, int expectedCount) const { return expectedCount < 0 || count == expectedCount; }

std::optional<QByteArray> FrameStream::take(const QByteArray &block, int expectedCount)
{
    pending_.append(block);
    std::optional<QByteArray> frame;
    for (;;) {
        if (!locked_) {
            const qsizetype p = pending_.indexOf(char(kHeader));
            if (p < 0) {
                pending_.clear();
                break;
            }
            pending_.remove(0, p);
        }
        if (pending_.size() < 2)
            break;
        const int count = at(pending_, 1);
        bool consistent = at(pending_, 0) == kHeader && fits(count, expectedCount)
                          && (!locked_ || count == lockedCount_);
        // The next header's place decides; until it has arrived, wait for it.
        if (consistent && pending_.size() < count + 4)
            break;
        consistent = consistent && nextHeaderAgrees(pending_, 0, count);
        if (!consistent) {
            // Off the grid (a lost byte, a changed list): search again from here.
            if (locked_)
                locked_ = false;
            else
                pending_.remove(0, 1);
            continue;
        }
        locked_ = true;
        lockedCount_ = count;
        frame = pending_.left(count + 2);
        pending_.remove(0, count + 2);
    }
    return frame;
}

} // namespace frames
