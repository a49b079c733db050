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
            // The first frame counts once the next header's count byte has come (byte 259);
            // on the grid, the next as soon as its last byte has (byte 514).
            const auto completes = [k](int bytes) { return 30 * (k + 1) >= bytes && 30 * k < bytes; };
            frames << (completes(259) || completes(514) ? big : QByteArray());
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
        // The frame that lost a byte is not followed by a header: it is dropped, not handed out.
        QTest::newRow("lost byte: grid found again")
            << QList<QByteArray>{hex("FF 02 01 02 FF 02 01 02"), hex("FF 02 01 FF 02 01 02 FF 02"),
                                 hex("01 02 FF 02")}
            << 2 << QList<QByteArray>{hex("FF 02 01 02"), QByteArray(), hex("FF 02 01 02")};
        // On the grid a frame goes out with its last byte, not a frame late.
        QTest::newRow("on the grid: at its last byte")
            << QList<QByteArray>{hex("FF 02 01 02 FF 02 03"), hex("04"), hex("FF 02 05 06")} << 2
            << QList<QByteArray>{hex("FF 02 01 02"), hex("FF 02 03 04"), hex("FF 02 05 06")};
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
    void countBeyondLargest()
    {
        const QByteArray block = hex("FF F6 FF 02 01 02 FF 02 01 02");
        QVERIFY(!frames::FrameStream().take(block, -1, 255));
        QCOMPARE(frames::FrameStream().take(block, -1, 8).value_or(QByteArray()), hex("FF 02 01 02"));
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
