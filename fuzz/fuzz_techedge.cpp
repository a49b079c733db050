// The TechEdge wide-band controller's sample frames as its link reads them from the
// second port: the frame found in the block, its ratio and the caption shown for it.
#include "FuzzSupport.h"

#include "driving/TechEdgeLink.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray block = fuzz::bytes(data, size);
    if (const auto reading = wideband::decodeFrame(block); reading && reading->afr) {
        (void)wideband::fixedCaption(*reading->afr);
        (void)wideband::afrColour(*reading->afr);
    }
    if (size >= 2)
        (void)wideband::fixedCaption(wideband::afrFromLambdaWord(std::int16_t((data[0] << 8) | data[1])));
    return 0;
}
