#include "link/FrameStream.h"

#include <QTest>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// `frame` repeated until `bytes` long, starting `offset` bytes into it.
QByteArray stream(const QByteArray &frame, int bytes, int offset = 0)
{
    QByteArray out;
    while (out.size() < bytes + offset)
        out += frame;
    return out.mid(offset, bytes);
}

QByteArray codeFrame(const QByteArray &codes) { return QByteArray(1, char(0xFF)) + char(codes.size()) + codes; }

} // namespace

class FrameStreamTest : public QObject {
    Q_OBJECT
private slots:
    // Blocks in, the last whole frame each block completed out (empty: none).
    void frames_data()
    {
        QTest::addColumn<QList<QByteArray>>("blocks");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<QList<QByteArray>>("frames");
        const QByteArray past = codeFrame(hex("00 FF 41"));
        // FF 41 reads like a header of 65 codes: the next header is not 67 bytes on.
        // Until the bytes reach 67 on, the reading waits.
        const QByteArray pastLine = stream(past, 90, 3);
        QTest::newRow("code FF before a count")
            << QList<QByteArray>{pastLine.left(30), pastLine.mid(30, 30), pastLine.mid(60)} << -1
            << QList<QByteArray>{QByteArray(), QByteArray(), past};
        QByteArray codes255(255, 0x41);
        codes255[100] = char(0xFF);
        const QByteArray big = codeFrame(codes255);
        QList<QByteArray> blocks;
        QList<QByteArray> frames;
        const QByteArray line = stream(big, 30 * 20);
        for (int k = 0; k < 20; ++k) {
            blocks << line.mid(30 * k, 30);
            // A frame counts once the next header's count byte has come: bytes 259 and 516.
            const auto completes = [k](int bytes) { return 30 * (k + 1) >= bytes && 30 * k < bytes; };
            frames << (completes(259) || completes(516) ? big : QByteArray());
        }
        QTest::newRow("255 codes across blocks") << blocks << -1 << frames;
        const QByteArray display = codeFrame(hex("10 FF 04 20"));
        // A block starts at the data byte FF that is followed by the length: the grid found first holds.
        const QByteArray displayLine = stream(display, 36);
        QTest::newRow("phantom of the same length")
            << QList<QByteArray>{displayLine.left(9), displayLine.mid(9, 12), displayLine.mid(21)} << 4
            << QList<QByteArray>{display, display, display};
        QTest::newRow("other length only") << QList<QByteArray>{displayLine} << 3 << QList<QByteArray>{QByteArray()};
        QTest::newRow("cut off by the stop") << QList<QByteArray>{hex("FF 03 01 02 03 FF 03 01 CF")} << 3
                                             << QList<QByteArray>{hex("FF 03 01 02 03")};
        QTest::newRow("lost byte: grid found again")
            << QList<QByteArray>{hex("FF 02 01 02 FF 02 01 02"), hex("FF 02 01 FF 02 01 02 FF 02")} << 2
            << QList<QByteArray>{hex("FF 02 01 02"), hex("FF 02 01 02")};
        QTest::newRow("count 0") << QList<QByteArray>{hex("00 FF 00 FF 00 FF 00")} << -1 << QList<QByteArray>{hex("FF 00")};
    }
    void frames()
    {
        QFETCH(QList<QByteArray>, blocks);
        QFETCH(int, expectedCount);
        QFETCH(QList<QByteArray>, frames);
        frames::FrameStream s;
        for (int k = 0; k < blocks.size(); ++k)
            QCOMPARE(s.take(blocks[k], expectedCount).value_or(QByteArray()).toHex(' '), frames[k].toHex(' '));
    }

    // A new stream forgets the bytes and the grid of the last.
    void restart()
    {
        frames::FrameStream s;
        QVERIFY(!s.take(hex("FF 05 01 02"), 5));
        s.restart();
        QCOMPARE(s.take(hex("03 04 05 FF 02 01 02 FF 02"), 2).value_or(QByteArray()), hex("FF 02 01 02"));
    }

    // One block: the first header the next one confirms; one whose next place lies
    // beyond the block before one that disagrees.
    void findHeader_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<int>("at");
        QTest::newRow("confirmed") << hex("FF 02 01 02 FF 02") << 2 << 0;
        QTest::newRow("phantom skipped") << hex("FF 02 FF 02 01 FF FF 02 01 FF") << 2 << 2;
        QTest::newRow("unchecked before disagreeing") << hex("FF 01 00 05 FF 03 01 02 03") << -1 << 4;
        QTest::newRow("only a disagreeing one") << hex("FF 01 00 05") << -1 << 0;
        QTest::newRow("none") << hex("00 01 02") << -1 << -1;
    }
    void findHeader()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, expectedCount);
        QFETCH(int, at);
        QCOMPARE(int(frames::findHeader(block, block.size(), expectedCount).value_or(-1)), at);
    }
};

QTEST_MAIN(FrameStreamTest)
#include "tst_frame_stream.moc"
