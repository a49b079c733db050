/*
 * Feeds hand-written and random byte strings to mts::PacketReader and checks the packets that come
 * back. The table-driven test turns packets into one line of text with describe(), so a row can
 * state its expected channels as a string beside the expected counts of dropped and response
 * packets. The other tests look at channel fields directly, or at what a reader carries from one
 * feed() to the next. Readers are created inside the tests, so no stream state passes between
 * them.
 */
#include "driving/InnovatePackets.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// fromHex() skips the spaces between byte pairs. Zero bytes are written as the digits "00", so
// they do not end the C string early.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// One channel as the guide writes its decoded values.
QString describe(const mts::Channel &c)
{
    // Full scale is 1023 for 5 V: 512 gives 512 * 5 / 1023 = 2.502 V.
    if (c.kind == mts::ChannelKind::Aux)
        return QStringLiteral("A%1 %2V").arg(c.value).arg(c.value * 5.0 / 1023.0, 0, 'f', 3);
    QString text = QStringLiteral("L F%1 AF%2 ").arg(c.function).arg(c.afrMultiplier);
    // The function decides what the value means, so the same number reads differently: 203 is 20.3
    // % under function 1 but lambda 0.703 under function 0. A function without a case prints its
    // bare number.
    switch (c.function) {
    // Lambda is stored in thousandths less 500, and the multiplier is ten times the air/fuel ratio
    // at lambda 1. A value of 500 with multiplier 147 gives 1000 / 1000 = 1.000 and 1000 * 147 /
    // 10000 = 14.70.
    case 0:
        return text + QStringLiteral("λ%1 AFR%2")
                          .arg((c.value + 500) / 1000.0, 0, 'f', 3)
                          .arg((c.value + 500) * c.afrMultiplier / 10000.0, 0, 'f', 2);
    case 1: return text + QStringLiteral("O2 %1%").arg(c.value / 10.0, 0, 'f', 1);
    case 4: return text + QStringLiteral("warm-up %1%").arg(c.value / 10.0, 0, 'f', 1);
    case 6: return text + QStringLiteral("error %1").arg(c.value);
    default: return text + QString::number(c.value);
    }
}

// Packets as "R " (recording) and their channels joined by "; ", packets by " | ".
QString describe(const std::vector<mts::Packet> &packets)
{
    QStringList out;
    for (const mts::Packet &p : packets) {
        QStringList channels;
        for (const mts::Channel &c : p.channels)
            channels << describe(c);
        out << (p.recording ? QStringLiteral("R ") : QString()) + channels.join(QStringLiteral("; "));
    }
    return out.join(QStringLiteral(" | "));
}

// Bytes 43 13 03 74 decoded: the low bit of 43 and the seven bits of 13 make 128 + 19 = 147, and
// 03 74 makes 3 * 128 + 116 = 500. It is a plain char pointer, so rows that append to it wrap it
// in QString first.
const char *const kLc1 = "L F0 AF147 λ1.000 AFR14.70";

} // namespace

class InnovatePacketsTest : public QObject {
    Q_OBJECT
private slots:
    // The byte strings of the protocol guide (its worked examples and real captures).
    void packets_data()
    {
        // QTEST and QFETCH find these columns by name and need the exact type, so a rename or type
        // change must be made in packets() too.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<int>("responses");

        QTest::newRow("one LC-1, lambda 1.000") << hex("B2 82 43 13 03 74") << kLc1 << 0 << 0;
        // F2 differs from B2 in one bit, 0x40, which marks recording; the channels are unchanged.
        QTest::newRow("recording in the chain") << hex("F2 82 43 13 03 74") << QString("R ") + kLc1 << 0 << 0;
        QTest::newRow("warm-up, first packet") << hex("B2 82 53 13 00 00") << "L F4 AF147 warm-up 0.0%" << 0 << 0;
        QTest::newRow("warm-up 15.6 %") << hex("B2 82 53 13 01 1C") << "L F4 AF147 warm-up 15.6%" << 0 << 0;
        QTest::newRow("LC-1 then two aux") << hex("B2 84 43 13 03 74 04 00 07 7F")
                                           << QString(kLc1) + "; A512 2.502V; A1023 5.000V" << 0 << 0;
        QTest::newRow("two aux then LC-1") << hex("B2 84 04 00 07 7F 43 13 03 74")
                                           << QString("A512 2.502V; A1023 5.000V; ") + kLc1 << 0 << 0;
        QTest::newRow("LC-2 and SSI-4")
            << hex("B2 86 43 13 03 62 02 26 07 7F 00 00 07 7F")
            << "L F0 AF147 λ0.982 AFR14.44; A294 1.437V; A1023 5.000V; A0 0.000V; A1023 5.000V" << 0 << 0;
        QTest::newRow("free air O2 20.3 %")
            << hex("B2 86 47 13 01 4B 02 03 00 00 00 00 00 00")
            << "L F1 AF147 O2 20.3%; A259 1.266V; A0 0.000V; A0 0.000V; A0 0.000V" << 0 << 0;
        // 3D 68 is 61 * 128 + 104 = 7912, and adding 500 gives 8412, or lambda 8.412. A reader
        // that kept fewer bits of the high byte would fail here.
        QTest::newRow("13-bit lambda 8.412")
            << hex("B2 86 43 13 3D 68 02 09 00 00 00 00 00 00")
            << "L F0 AF147 λ8.412 AFR123.66; A265 1.295V; A0 0.000V; A0 0.000V; A0 0.000V" << 0 << 0;
        QTest::newRow("LC alone, then SSI-4 alone")
            << hex("B2 82 47 13 01 4B B2 84 00 00 07 7F 06 15 00 00")
            << "L F1 AF147 O2 20.3% | A0 0.000V; A1023 5.000V; A789 3.856V; A0 0.000V" << 0 << 0;
        QTest::newRow("lambda 1.959") << hex("B2 82 43 13 0B 33") << "L F0 AF147 λ1.959 AFR28.80" << 0 << 0;
        QTest::newRow("two sensors in free air")
            << hex("B2 84 47 13 01 51 47 13 01 51") << "L F1 AF147 O2 20.9%; L F1 AF147 O2 20.9%" << 0 << 0;
        QTest::newRow("two sensors unplugged")
            << hex("B2 84 5B 13 00 02 5B 13 00 02") << "L F6 AF147 error 2; L F6 AF147 error 2" << 0 << 0;
        // The header promises two words, four bytes, but a new header starts after two. The first
        // packet counts as dropped and the second must still decode.
        QTest::newRow("truncated packet rejected")
            << hex("B2 82 43 49 B2 82 43 13 04 54") << "L F0 AF147 λ1.096 AFR16.11" << 1 << 0;
        QTest::newRow("lost last byte, next packet kept")
            << hex("B2 82 43 13 03 B2 82 43 13 03 74") << QString(kLc1) << 1 << 0;
        QTest::newRow("name-list response skipped")
            << hex("A2 85 01 4E 4C 43 2D 31 00 00 00 00 B2 82 43 13 03 74") << QString(kLc1) << 0 << 1;
        // The last two bytes, 8C FF, lie within the five words the header announces. A response
        // therefore has to be skipped by its length, not ended at a byte with bit 7 set.
        QTest::newRow("response bytes with bit 7 set")
            << hex("A2 85 01 73 12 3A 4C 43 31 20 8C FF B2 82 43 13 03 74") << QString(kLc1) << 0 << 1;
        QTest::newRow("leading zero bytes") << QByteArray(97, '\0') + hex("B2 82 43 13 03 74") << QString(kLc1) << 0 << 0;
        // Each FF FE looks like a header until the next FF cuts it short.
        QTest::newRow("junk at the wrong speed")
            << hex("00 00 FF FE 7F 13 11 40 20").repeated(30) << QString() << 29 << 0;
        // The length is satisfied, but a lambda channel needs two words, so the packet is dropped
        // for its content.
        QTest::newRow("lambda pair without its second word")
            << hex("B2 81 43 13 B2 82 43 13 03 74") << QString(kLc1) << 1 << 0;
        QTest::newRow("unknown word") << hex("B2 82 63 13 03 74 B2 82 43 13 03 74") << QString(kLc1) << 1 << 0;
        QTest::newRow("empty data packet") << hex("B2 80 B2 82 43 13 03 74") << QString(kLc1) << 1 << 0;
        // Eight words give six channels: two for lambda, one for the battery word that yields
        // none, and five aux.
        QTest::newRow("LM-1 sub-packet, battery word skipped")
            << hex("B2 88 81 13 03 74 1E 5C 00 00 04 00 07 7F 00 00 00 00")
            << QString(kLc1) + "; A0 0.000V; A512 2.502V; A1023 5.000V; A0 0.000V; A0 0.000V" << 0 << 0;
        // This stream carries no length, so a packet ends only when the next start arrives. The
        // trailing 81 13 closes the second packet and is itself left pending, not dropped.
        QTest::newRow("LM-1's older stream")
            << hex("81 13 03 74 1E 5C 00 00 04 00 07 7F 00 00 00 00").repeated(2) + hex("81 13")
            << QString(kLc1) + "; A0 0.000V; A512 2.502V; A1023 5.000V; A0 0.000V; A0 0.000V | " + kLc1
                   + "; A0 0.000V; A512 2.502V; A1023 5.000V; A0 0.000V; A0 0.000V"
            << 0 << 0;
        QTest::newRow("LM-1 warming up, two words") << hex("91 13 00 64 91 13 00 64 91 13")
                                                    << "L F4 AF147 warm-up 10.0% | L F4 AF147 warm-up 10.0%" << 0
                                                    << 0;
        // The first packet has five bytes before the next start, an odd number that cannot be
        // whole words, so it is dropped.
        QTest::newRow("older stream with a lost byte") << hex("81 13 03 74 1E 81 13 03 74 81 13")
                                                       << QString(kLc1) << 1 << 0;
        QTest::newRow("older start that is junk") << hex("80 00 00 00 B2 82 43 13 03 74") << QString(kLc1) << 0 << 0;
    }

    // Whole, and byte by byte as a slow line delivers it: the same packets.
    void packets()
    {
        QFETCH(QByteArray, bytes);
        for (const bool byByte : {false, true}) {
            // A new reader for each pass starts both counters at zero; they are compared after
            // each pass.
            mts::PacketReader reader;
            std::vector<mts::Packet> got;
            if (byByte) {
                for (char b : bytes)
                    for (mts::Packet &p : reader.feed(QByteArray(1, b)))
                        got.push_back(std::move(p));
            } else {
                got = reader.feed(bytes);
            }
            QTEST(describe(got), "decoded");
            QTEST(reader.droppedPackets(), "dropped");
            QTEST(reader.responsePackets(), "responses");
        }
    }

    // A length of 128 words or more has its eighth bit in the first header byte.
    void longPacket()
    {
        // The low bit of B3 is worth 128 and 80 adds nothing, giving 128 words or 256 data bytes.
        QByteArray bytes = hex("B3 80");
        // The high byte stays at or below 31, so every word reads as one aux channel and none
        // starts a lambda pair.
        for (int i = 0; i < 128; ++i)
            bytes += char(i >> 2) + QByteArray(1, char(i & 0x7F));
        mts::PacketReader reader;
        // The short packet behind it shows that exactly 256 bytes were consumed.
        const auto got = reader.feed(bytes + hex("B2 82 43 13 03 74"));
        QCOMPARE(int(got.size()), 2);
        QCOMPARE(int(got[0].channels.size()), 128);
        // The last word is 31 * 128 + 127 = 4095.
        QCOMPARE(got[0].channels[127].value, ((127 >> 2) << 7) | 127);
    }

    // A packet waits for its last byte; the reader keeps nothing once it is complete.
    void packetAcrossReads()
    {
        mts::PacketReader reader;
        QVERIFY(reader.feed(hex("B2 82 43 13")).empty());
        // The first two bytes finish the packet; the other two are a new header that stays pending
        // for the reset below.
        const auto got = reader.feed(hex("03 74 B2 82"));
        QCOMPARE(describe(got), QString(kLc1));
        reader.reset(); // a new connection: the half header is forgotten
        // Without the reset these four bytes would complete the pending header and return a lambda
        // 1.000 packet.
        QVERIFY(reader.feed(hex("43 13 03 74")).empty());
        QCOMPARE(describe(reader.feed(hex("B2 82 43 13 03 74"))), QString(kLc1));
    }

    // Random bytes in random pieces: no crash, and every channel within what the bits can hold.
    void randomBytes()
    {
        // The fixed seed repeats the same bytes on every run, so a failure can be reproduced.
        QRandomGenerator rng(13);
        for (int round = 0; round < 300; ++round) {
            mts::PacketReader reader;
            for (int piece = 0; piece < 40; ++piece) {
                // Sizes run from 0 to 63, so empty reads are covered as well.
                QByteArray bytes(int(rng.bounded(0, 64)), Qt::Uninitialized);
                for (char &c : bytes)
                    c = char(rng.bounded(256));
                // Eight of the 40 pieces end in a valid packet, so there are real channels to
                // check amid the noise. Its decoding is not asserted, since a random header before
                // it may claim its bytes.
                if (piece % 5 == 0)
                    bytes += hex("B2 82 43 13 03 74");
                for (const mts::Packet &p : reader.feed(bytes)) {
                    // A packet without channels must never be handed out, in line with the "empty
                    // data packet" row.
                    QVERIFY(!p.channels.empty());
                    for (const mts::Channel &c : p.channels) {
                        // 8191 is the largest 13-bit value, six bits from the high byte and seven
                        // from the low one.
                        QVERIFY(c.value >= 0 && c.value <= 8191);
                        QVERIFY(c.function >= 0 && c.function <= 15);
                        QVERIFY(c.afrMultiplier >= 0 && c.afrMultiplier <= 255);
                    }
                }
            }
        }
    }
};

QTEST_MAIN(InnovatePacketsTest)
#include "tst_innovate_packets.moc"
