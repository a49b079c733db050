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
        // FF 41 reads like a header of 65 codes: its next header has not come, but a
        // chain of three headers five bytes apart outweighs it, so the first frame
        // is not held back 67 bytes.
        const QByteArray pastLine = stream(past, 90, 3);
        QTest::newRow("code FF before a count")
            << QList<QByteArray>{pastLine.left(30), pastLine.mid(30, 30), pastLine.mid(60)} << -1
            << QList<QByteArray>{past, past, past};
        QByteArray codes255(255, 0x41);
        codes255[100] = char(0xFF);
        const QByteArray big = codeFrame(codes255);
        QList<QByteArray> blocks;
        QList<QByteArray> frames;
        const QByteArray line = stream(big, 30 * 20);
        for (int k = 0; k < 20; ++k) {
            blocks << line.mid(30 * k, 30);
            // A frame counts once the frame after it has come, and the header after that:
            // the first at byte 516, the second at byte 773, beyond these blocks.
            const auto completes = [k](int bytes) { return 30 * (k + 1) >= bytes && 30 * k < bytes; };
            frames << (completes(516) ? big : QByteArray());
        }
        QTest::newRow("255 codes across blocks") << blocks << -1 << frames;
        const QByteArray display = codeFrame(hex("10 FF 04 20"));
        // A block starts at the data byte FF that is followed by the length: the grid found first holds.
        const QByteArray displayLine = stream(display, 36);
        QTest::newRow("phantom of the same length")
            << QList<QByteArray>{displayLine.left(9), displayLine.mid(9, 12), displayLine.mid(21)} << 4
            << QList<QByteArray>{QByteArray(), display, display};
        QTest::newRow("other length only") << QList<QByteArray>{displayLine} << 3 << QList<QByteArray>{QByteArray()};
        // A frame cut off, and the frame before it with nothing whole after it: no proof.
        QTest::newRow("cut off by the stop") << QList<QByteArray>{hex("FF 03 01 02 03 FF 03 01 CF")} << 3
                                             << QList<QByteArray>{QByteArray()};
        // The frame that lost a byte, and the one before it whose successor it is, are
        // dropped; the grid is found again a byte earlier.
        QTest::newRow("lost byte: grid found again")
            << QList<QByteArray>{hex("FF 02 01 02 FF 02 01 02"), hex("FF 02 01 FF 02 AA BB FF 02"),
                                 hex("CC DD FF 02")}
            << 2 << QList<QByteArray>{QByteArray(), hex("FF 02 01 02"), hex("FF 02 AA BB")};
        // On the grid a frame goes out once the frame after it has come, and the header after
        // that: a frame late, never one that garbage shaped like a header began.
        QTest::newRow("on the grid: once the frame after it has come")
            << QList<QByteArray>{hex("FF 02 01 02 FF 02 03"), hex("04"), hex("FF 02 05 06")} << 2
            << QList<QByteArray>{QByteArray(), QByteArray(), hex("FF 02 01 02")};
        QTest::newRow("header-like bytes before a frame")
            << QList<QByteArray>{hex("FF 03 FF 03 13"), hex("23 33 FF 03 14 24 34 FF 03")} << 3
            << QList<QByteArray>{QByteArray(), hex("FF 03 13 23 33")};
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

    // A noisy line: garbage between frames whose data hold 0xFF followed by the
    // count. Every frame handed out, block by block, is one that was sent, and the
    // grid is found again after each break.
    void onlySentFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("garbage");
        QTest::addColumn<int>("expectedCount");
        QByteArray live(17, 0x20);
        live[0] = char(0xFF);
        live[1] = char(0x11);
        live[5] = char(0x42);
        QTest::newRow("FF 11 leading the live data") << codeFrame(live) << hex("5A 17") << 0x11;
        QTest::newRow("garbage ending in FF") << codeFrame(live) << hex("3C FF") << 0x11;
        QTest::newRow("address watch FF 03 41") << codeFrame(hex("FF 03 41")) << hex("07") << 3;
        QTest::newRow("codes FF 06 ... unknown count") << codeFrame(hex("41 FF 00 FF 00 42")) << hex("00 13 FF") << -1;
        QTest::newRow("codes FF and the count") << codeFrame(hex("FF 04 FF 04")) << hex("21") << -1;
        // Two bytes of garbage after a frame whose data start FF and the count: the
        // header two bytes into the frame lines up with the frames after the garbage.
        QTest::newRow("two bytes after FF 11 data") << codeFrame(live) << hex("00 01") << 0x11;
        QTest::newRow("three bytes after FF 11 at the second byte")
            << codeFrame(hex("05") + live.left(16)) << hex("00 01 02") << 0x11;
    }
    void onlySentFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, garbage);
        QFETCH(int, expectedCount);
        QByteArray line;
        for (int k = 0; k < 60; ++k) {
            line += frame;
            // Now and then after two frames in a row: the reader is still searching when the second comes.
            if (k % 7 == 3 || k % 14 == 4)
                line += garbage;
        }
        for (int chunk : {1, 3, 7, 16, 40}) {
            frames::FrameStream s;
            int taken = 0;
            for (qsizetype at = 0; at < line.size(); at += chunk)
                if (const auto f = s.take(line.mid(at, chunk), expectedCount)) {
                    QCOMPARE(f->toHex(' '), frame.toHex(' '));
                    ++taken;
                }
            // Blocks of several frames hand out the last only; a break costs a frame or two.
            QVERIFY2(taken >= std::min<qsizetype>(30, line.size() / chunk / 2), qPrintable(QString::number(taken)));
        }
    }

    // A count larger than any frame of the stream is no header.
    // One data byte lost from a frame whose data hold FF and the count twice (an overrun): the
    // reader finds the unit's grid again, never the grid inside the data, and hands on only
    // frames that were sent.
    void lostByteKeepsTheGrid()
    {
        QList<QByteArray> sent;
        QByteArray line;
        for (int k = 0; k < 80; ++k) {
            QByteArray data = hex("FF 11") + char(k) + hex("FF 11 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30");
            const QByteArray frame = codeFrame(data);
            sent << frame;
            if (k % 13 == 5)
                data.remove(9, 1); // lost on the way
            line += codeFrame(data).left(2) + data; // the header as sent, the data one short
        }
        for (int chunk : {1, 5, 19, 40}) {
            frames::FrameStream s;
            int taken = 0;
            for (qsizetype at = 0; at < line.size(); at += chunk)
                if (const auto f = s.take(line.mid(at, chunk), 0x11)) {
                    QVERIFY2(sent.contains(*f), qPrintable(f->toHex(' ')));
                    ++taken;
                }
            QVERIFY2(taken >= std::min<qsizetype>(50, line.size() / chunk / 2), qPrintable(QString::number(taken)));
        }
    }

    // The last frames before a pause: handed on once the line has gone quiet after them, on a
    // grid already proven and with the pattern of the frames before; never a frame whose grid
    // nothing has proven, nor one cut short.
    void lastFrameAtQuiet()
    {
        frames::FrameStream s;
        QCOMPARE(s.take(hex("FF 02 01 02 FF 02 03 04 FF 02 05 06"), 2).value_or(QByteArray()), hex("FF 02 01 02"));
        QCOMPARE(s.take(QByteArray(), 2, 255, true).value_or(QByteArray()), hex("FF 02 05 06"));
        QVERIFY(!s.take(QByteArray(), 2, 255, true)); // handed once
        frames::FrameStream alone;
        QVERIFY(!alone.take(hex("FF 02 01 02 FF 02 03 04"), 2, 255, true));
        frames::FrameStream cut;
        QCOMPARE(cut.take(hex("FF 02 01 02 FF 02 03 04 FF 02 05 06 FF 02 07"), 2).value_or(QByteArray()),
                 hex("FF 02 03 04"));
        QCOMPARE(cut.take(QByteArray(), 2, 255, true).value_or(QByteArray()), hex("FF 02 05 06"));
        QVERIFY(!cut.take(QByteArray(), 2, 255, true)); // FF 02 07: cut short
        // A frame whose header-like pairs stand elsewhere is not the last frame of these.
        frames::FrameStream moved;
        QVERIFY(moved.take(hex("FF 04 FF 04 01 02 FF 04 FF 04 03 04 FF 04 FF 04 05 06 FF 04"), 4));
        QCOMPARE(moved.take(hex("07 08 FF 04"), 4, 255, true).value_or(QByteArray()), hex("FF 04 FF 04 05 06"));
    }

    // A stale FF B2 that is no header (its next place holds none) does not hide the frames
    // behind it: in a stream read without a given count, a 253-byte block holding five frames
    // hands on the frames in it.
    void strayPairHidesNothing()
    {
        const QByteArray frame = codeFrame(hex("01 02 03 04 05 06 07 08"));
        QByteArray block = hex("FF B2") + QByteArray(3, 0x11);
        for (int k = 0; k < 5; ++k)
            block += frame;
        block += QByteArray(253 - block.size() - 2, 0x22) + hex("FF B2");
        frames::FrameStream s;
        QCOMPARE(s.take(block, -1).value_or(QByteArray()).toHex(' '), frame.toHex(' '));
    }

    void countBeyondLargest()
    {
        const QByteArray block = hex("FF F6 FF 02 01 02 FF 02 01 02");
        QVERIFY(!frames::FrameStream().take(block, -1, 255));
        QCOMPARE(frames::FrameStream().take(block + hex("FF 02"), -1, 8).value_or(QByteArray()), hex("FF 02 01 02"));
    }

    // A new stream forgets the bytes and the grid of the last.
    void restart()
    {
        frames::FrameStream s;
        QVERIFY(!s.take(hex("FF 05 01 02"), 5));
        s.restart();
        QCOMPARE(s.take(hex("03 04 05 FF 02 01 02 FF 02 03 04 FF 02"), 2).value_or(QByteArray()), hex("FF 02 01 02"));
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
