#include "driving/InnovatePackets.h"

namespace mts {
namespace {

// Header word: 1 R 1 D/S HF X 1 B7 | 1 B6..B0, the length in words after it.
constexpr std::uint8_t kHeaderMask = 0xA2;
constexpr std::uint8_t kDataPacketBit = 0x10;
constexpr std::uint8_t kRecordingBit = 0x40;
// The older stream: the start byte has bits 5 and 1 clear, the byte after it bit 7 clear.
constexpr std::uint8_t kOldStartMask = 0xA2;
constexpr std::uint8_t kOldStart = 0x80;
// An LM-1 sends 8 words; fewer in warm-up, more with more inputs.
constexpr qsizetype kMaxOldBytes = 32;

constexpr bool bit7(std::uint8_t b) { return (b & 0x80) != 0; }

struct Word {
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    std::uint16_t value() const { return std::uint16_t((hi << 8) | lo); }
};

Word wordAt(const QByteArray &bytes, qsizetype at)
{
    return {std::uint8_t(bytes[at]), std::uint8_t(bytes[at + 1])};
}

// Bits 15, 14 and 7 clear: one aux channel, or the second word of a lambda pair.
bool auxShaped(Word w) { return (w.value() & 0xC080) == 0; }
int thirteenBits(Word w) { return ((w.hi & 0x3F) << 7) | (w.lo & 0x7F); }
int afrMultiplier(Word w) { return ((w.hi & 0x01) << 7) | (w.lo & 0x7F); }

Channel lambda(Word first, Word second, int function)
{
    return {ChannelKind::Lambda, function, thirteenBits(second), afrMultiplier(first)};
}

Channel aux(Word w) { return {ChannelKind::Aux, 0, thirteenBits(w), 0}; }

// The battery word that follows an LM-1's lambda pair carries a non-zero divider
// in bits 13..11, where a 10-bit aux reading has zeros.
bool batteryWord(Word w) { return auxShaped(w) && (w.value() & 0x3800) != 0; }

// The words of a data packet, classified by their bits: a lambda pair, the LM-1
// sub-packet (only first), an aux word; anything else is a framing error.
bool readChannels(const QByteArray &bytes, qsizetype body, int words, std::vector<Channel> &out)
{
    for (int i = 0; i < words;) {
        const Word w = wordAt(bytes, body + 2 * i);
        const bool twoWords = (w.value() & 0xE280) == 0x4200;
        const bool lm1 = i == 0 && (w.value() & 0xA280) == 0x8000;
        if (twoWords || lm1) {
            if (i + 1 >= words)
                return false;
            const Word second = wordAt(bytes, body + 2 * (i + 1));
            if (!auxShaped(second))
                return false;
            out.push_back(lambda(w, second, (w.hi >> 2) & 0x07));
            i += 2;
            if (lm1 && i < words && batteryWord(wordAt(bytes, body + 2 * i)))
                ++i;
        } else if (auxShaped(w)) {
            out.push_back(aux(w));
            ++i;
        } else {
            return false;
        }
    }
    return !out.empty();
}

} // namespace

void PacketReader::reset() { pending_.clear(); }

std::vector<Packet> PacketReader::feed(const QByteArray &bytes)
{
    pending_.append(bytes);
    std::vector<Packet> out;
    qsizetype at = 0;
    while (at < pending_.size())
        if (readAt(at, out) == Step::NeedMore)
            break;
    pending_.remove(0, at);
    return out;
}

PacketReader::Step PacketReader::readAt(qsizetype &at, std::vector<Packet> &out)
{
    const auto b0 = std::uint8_t(pending_[at]);
    if ((b0 & kHeaderMask) == kHeaderMask)
        return readHeaderPacket(at, out);
    if ((b0 & kOldStartMask) == kOldStart)
        return readOldPacket(at, out);
    ++skipped_;
    ++at;
    return Step::Consumed;
}

PacketReader::Step PacketReader::readHeaderPacket(qsizetype &at, std::vector<Packet> &out)
{
    if (at + 1 >= pending_.size())
        return Step::NeedMore;
    const auto b0 = std::uint8_t(pending_[at]);
    const auto b1 = std::uint8_t(pending_[at + 1]);
    if (!bit7(b1)) {
        ++skipped_;
        ++at;
        return Step::Consumed;
    }
    const int words = ((b0 & 0x01) << 7) | (b1 & 0x7F);
    const qsizetype end = at + 2 + 2 * qsizetype(words);
    if (!(b0 & kDataPacketBit)) {
        // An answer to a query: raw bytes, only its length delimits it.
        if (pending_.size() < end)
            return Step::NeedMore;
        ++responses_;
        at = end;
        return Step::Consumed;
    }
    // Every byte of channel data has bit 7 clear, save the LM-1's first word: a
    // byte with it set is the next header, and this packet lost bytes on the line.
    for (qsizetype j = at + 2; j < end && j < pending_.size(); ++j) {
        const auto b = std::uint8_t(pending_[j]);
        if (bit7(b) && !(j == at + 2 && (b & kOldStartMask) == kOldStart)) {
            ++dropped_;
            at = j;
            return Step::Consumed;
        }
    }
    if (pending_.size() < end)
        return Step::NeedMore;
    Packet packet;
    packet.recording = (b0 & kRecordingBit) != 0;
    if (readChannels(pending_, at + 2, words, packet.channels))
        out.push_back(std::move(packet));
    else
        ++dropped_;
    at = end;
    return Step::Consumed;
}

// The LM-1's own stream: lambda word pair, battery word, up to five aux words,
// ended by the next start byte. Taken only when that next start byte is there
// too, so junk that happens to look like a start is not read as a reading.
PacketReader::Step PacketReader::readOldPacket(qsizetype &at, std::vector<Packet> &out)
{
    if (at + 1 >= pending_.size())
        return Step::NeedMore;
    if (bit7(std::uint8_t(pending_[at + 1]))) {
        ++skipped_;
        ++at;
        return Step::Consumed;
    }
    qsizetype next = at + 2;
    while (next < pending_.size() && !bit7(std::uint8_t(pending_[next])) && next - at <= kMaxOldBytes)
        ++next;
    if (next - at > kMaxOldBytes) {
        ++skipped_;
        ++at;
        return Step::Consumed;
    }
    if (next + 1 >= pending_.size())
        return Step::NeedMore;
    const bool nextIsOld = (std::uint8_t(pending_[next]) & kOldStartMask) == kOldStart
                           && !bit7(std::uint8_t(pending_[next + 1]));
    if (!nextIsOld) {
        skipped_ += next - at;
        at = next;
        return Step::Consumed;
    }
    const qsizetype length = next - at;
    Packet packet;
    bool whole = length % 2 == 0 && length >= 4;
    if (whole) {
        const Word first = wordAt(pending_, at);
        const Word second = wordAt(pending_, at + 2);
        packet.recording = (first.hi & kRecordingBit) != 0;
        whole = auxShaped(second);
        // Four function bits here (13..10).
        packet.channels.push_back(lambda(first, second, (first.hi >> 2) & 0x0F));
        for (qsizetype w = at + 6; whole && w < next; w += 2) {
            whole = auxShaped(wordAt(pending_, w));
            packet.channels.push_back(aux(wordAt(pending_, w)));
        }
    }
    if (whole)
        out.push_back(std::move(packet));
    else
        ++dropped_;
    at = next;
    return Step::Consumed;
}

} // namespace mts
