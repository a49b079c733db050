/*
 * Recognises a frame by its header, 0xFF and the count, and by what must stand count + 2 bytes
 * after it.
 */
#include "link/ProvenFrame.h"

#include <cstdint>

namespace frames {

std::optional<qsizetype> provenFrame(const QByteArray &block, qsizetype last, int count)
{
    if (count < 0 || count >= 0xFF)
        return std::nullopt;
    const auto headerAt = [&](qsizetype p) {
        return p + 1 < block.size() && std::uint8_t(block[p]) == 0xFF && std::uint8_t(block[p + 1]) == count;
    };
    // With count 2, a header at 0 needs FF 02 at 4 as well, so at least 6 bytes.
    for (qsizetype p = 0; p <= last && p + 1 < block.size(); ++p)
        if (headerAt(p) && headerAt(p + count + 2))
            return p;
    return std::nullopt;
}

bool isWholeFrame(const QByteArray &frame, int count)
{
    return frame.size() == count + 2 && std::uint8_t(frame[0]) == 0xFF && std::uint8_t(frame[1]) == count;
}

} // namespace frames
