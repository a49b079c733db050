#pragma once
#include "link/ChainExchange.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

// The memory-read request steps shared by the ROM read-out, the address watch
// and the map tracer: for each address of the request list (high byte, low byte) the
// read command, then the two address bytes, each awaiting its echo; after the
// last address 0xF0 starts the stream.
struct MemoryReadChain {
    ReceiveState command, high, low, stream;
    std::uint8_t threshold;
    bool oneAddress; // the list holds one address: the stream starts after it
};

// Registers the chain's three request states. `missing` runs when a block
// lacks the awaited byte (or the list is too short); `atCommand` tells the
// command's echo from an address echo. A block that holds only the answer taken
// last (sent twice by the line or the unit), or only stop answers where the
// command's echo is awaited, is a repeat and waits on for the awaited echo.
// Sends the read command for the address at the list index of the request list, naming its two bytes as
// the only arguments that may follow it. `state` awaits the command's answer.
void sendAddressRequest(ChainExchange &link, ReceiveState state);

void registerMemoryReadChain(ChainExchange &link, const MemoryReadChain &chain,
                             std::function<void(const QByteArray &block, bool atCommand)> missing);
