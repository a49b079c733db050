// The Innovate wide-band stream as its serial control reads it: the bytes arrive in
// arbitrary pieces (first byte of each piece: its length) into one packet reader.
#include "FuzzSupport.h"

#include "driving/InnovatePackets.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    mts::PacketReader reader;
    while (!in.atEnd()) {
        const std::uint8_t length = in.byte();
        if (length == 0) {
            reader.reset(); // a new connection
            continue;
        }
        for (const mts::Packet &packet : reader.feed(in.block(length)))
            for (const mts::Channel &channel : packet.channels)
                (void)channel.value;
    }
    return 0;
}
