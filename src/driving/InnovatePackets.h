#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

// The serial stream of Innovate wide-band controllers (19200 8N1, a packet every
// 81.92 ms, sent unasked). A packet is a header word holding the length, then the
// channels of every device in the chain, head first. The older single-device
// stream of the LM-1 has no header: a byte with bit 7 set starts each packet.
namespace mts {

enum class ChannelKind { Lambda, Aux };

struct Channel {
    ChannelKind kind = ChannelKind::Aux;
    // Lambda: 0 lambda, 1 O2, 2 free-air calibration, 3 calibration needed,
    // 4 warming up, 5 heater calibration, 6 error code, 7 reserved (flash level
    // on an LM-1). Aux: always 0.
    int function = 0;
    // Lambda: the 13-bit reading whose meaning the function gives (lambda in
    // thousandths above 0.5, O2 or warm-up in tenths of a percent, the error
    // code). Aux: the raw reading, 0 to 1023 on every Innovate device.
    int value = 0;
    // Lambda: the controller's stoichiometric ratio times ten (147 for petrol). Aux: 0.
    int afrMultiplier = 0;

    bool operator==(const Channel &) const = default;
};

struct Packet {
    // A recorder in the chain is logging.
    bool recording = false;
    // In chain order: the head's channels first, the device nearest the host last.
    std::vector<Channel> channels;
};

// Cuts the byte stream into data packets. Bytes may arrive in any pieces; junk
// is skipped, a packet that lost bytes on the line is dropped and the search for
// the next header restarts at the byte that showed the loss, and answers to
// queries (response packets) are skipped.
class PacketReader {
public:
    // Takes the next bytes from the line; returns the data packets they complete, in order.
    std::vector<Packet> feed(const QByteArray &bytes);
    // Forgets a packet in progress (a new connection).
    void reset();

    // What was thrown away so far: packets cut short or not made of channels,
    // response packets, and bytes outside any packet.
    int droppedPackets() const { return dropped_; }
    int responsePackets() const { return responses_; }
    std::int64_t skippedBytes() const { return skipped_; }

private:
    enum class Step { Consumed, NeedMore };
    Step readAt(qsizetype &at, std::vector<Packet> &out);
    Step readHeaderPacket(qsizetype &at, std::vector<Packet> &out);
    Step readOldPacket(qsizetype &at, std::vector<Packet> &out);

    QByteArray pending_;
    int dropped_ = 0;
    int responses_ = 0;
    std::int64_t skipped_ = 0;
};

} // namespace mts
