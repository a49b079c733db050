#include "tools/MapGrid.h"

#include "platform/Convert.h"
#include "link/ProvenFrame.h"

namespace mapgrid {

std::optional<qsizetype> findFrame(const QByteArray &block, std::uint8_t count)
{
    // Only the next header, whole in this block, proves the frame. Not the stream
    // reader: each read takes one frame and stops the stream in the block that
    // brought it, and the stop's frame grid is counted from that same block.
    return frames::provenFrame(block, block.size(), count);
}

std::optional<int> engineSpeed(std::uint8_t high, std::uint8_t low)
{
    if (high >= 0x80)
        return std::nullopt;
    return convert::roundToInt32((high * 256 + low) * 12.5);
}

int rowFor(const std::array<int, 16> &rpmScale, int speed)
{
    for (int k = 0; k < 16; ++k) {
        if (rpmScale[std::size_t(k)] >= speed)
            return k + 1;
    }
    return 16;
}

int columnCellFor(const std::array<int, 16> &tpScale, int throttle)
{
    for (int k = 0; k < 16; ++k) {
        if (tpScale[std::size_t(k)] >= throttle)
            return kFirstTp + k;
    }
    return kFirstTp + 15;
}

} // namespace mapgrid
