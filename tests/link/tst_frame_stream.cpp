#include "link/FrameStream.h"

#include <QElapsedTimer>
#include <QSet>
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

QByteArray frameOf(const QByteArray &data) { return QByteArray(1, char(0xFF)) + char(data.size()) + data; }

// A line as the unit sent it and as it came: the frames sent whole, and the bytes received.
struct Line {
    QList<QByteArray> sent;
    QByteArray bytes;
    void add(const QByteArray &frame) { sent << frame, bytes += frame; }
    void addDamaged(const QByteArray &wire) { bytes += wire; }
};

// Count 6 with FF 06 at data 4-5 for frames 0-7, then at data 0-1, every other value
// changing frame by frame.
QByteArray movingPair(int k)
{
    QByteArray data(6, 0);
    for (int i = 0; i < 6; ++i)
        data[i] = char(0x10 + 4 * k + i);
    const int at = k < 8 ? 4 : 0;
    data[at] = char(0xFF);
    data[at + 1] = char(0x06);
    return frameOf(data);
}

} // namespace

Q_DECLARE_METATYPE(Line)

class FrameStreamTest : public QObject {
    Q_OBJECT
private slots:
    // Blocks in, the last whole frame each block proved out (empty: none).
    void frames_data()
    {
        QTest::addColumn<QList<QByteArray>>("blocks");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<QList<QByteArray>>("frames");
        // A frame is proven by the next header's two bytes: it does not wait for the whole next frame.
        QTest::newRow("next header's two bytes prove a frame")
            << QList<QByteArray>{hex("FF 02 01 02 FF"), hex("02"), hex("03 04 FF 02")} << 2
            << QList<QByteArray>{QByteArray(), hex("FF 02 01 02"), hex("FF 02 03 04")};
        // The stream's first frame: its header is the stream's first byte.
        const QByteArray display = frameOf(hex("10 FF 04 20"));
        QTest::newRow("first frame with a header-like pair")
            << QList<QByteArray>{stream(display, 7), stream(display, 13, 7)} << 4
            << QList<QByteArray>{QByteArray(), display};
        QTest::newRow("other count only") << QList<QByteArray>{stream(display, 36)} << 3 << QList<QByteArray>{QByteArray()};
        // A frame cut off by the stop: never handed on.
        QTest::newRow("cut off by the stop") << QList<QByteArray>{hex("FF 03 01 02 03 FF 03 01 CF")} << 3
                                             << QList<QByteArray>{hex("FF 03 01 02 03")};
        QTest::newRow("count 0") << QList<QByteArray>{hex("FF 00 FF 00 FF 00")} << -1 << QList<QByteArray>{hex("FF 00")};
        // Fault items of the old reader, each at its smallest.
        // Values that move FF 06 from the end of the data to its start: every frame on the unit's grid.
        QByteArray moved;
        for (int k = 0; k < 16; ++k)
            moved += movingPair(k);
        QTest::newRow("pair moves on a clean line") << QList<QByteArray>{moved.left(15 * 8 + 2)} << 6
                                                    << QList<QByteArray>{movingPair(14)};
        // At a pause: a frame that lost a byte and is followed by the next header's FF.
        QTest::newRow("pause after a frame one byte short")
            << QList<QByteArray>{hex("FF 06 60 61 62 63 64 65 FF 06 70 71 73 74 75 FF")} << 6
            << QList<QByteArray>{hex("FF 06 60 61 62 63 64 65")};
        // Without a given count, FF 06 in the data is a second chain; with no frame handed on yet
        // to compare their frames with, the evidence is even and a rotated frame is not taken.
        QTest::newRow("no count: rotation")
            << QList<QByteArray>{hex("2C FF 06 2F FB FF 06 35 2C FF 06 2F FB FF 06 35 2C FF 06 2F FB FF 06 35 2C")} << -1
            << QList<QByteArray>{QByteArray()};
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

    // A pause: the last frame is handed on when exactly its length came after its header and
    // its last byte is no FF; a frame that gained or lost a byte is dropped.
    void lastFrameAtPause_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("whole") << hex("FF 06 70 71 72 73 74 75") << hex("FF 06 70 71 72 73 74 75");
        QTest::newRow("lost a byte, next header's FF") << hex("FF 06 70 71 73 74 75 FF") << QByteArray();
        QTest::newRow("lost a byte") << hex("FF 06 70 71 73 74 75") << QByteArray();
        QTest::newRow("gained a byte") << hex("FF 06 70 71 72 99 73 74 75") << QByteArray();
        QTest::newRow("last data byte FF") << hex("FF 06 70 71 72 73 74 FF") << QByteArray();
        QTest::newRow("whole, then the next header's FF") << hex("FF 06 70 71 72 73 74 75 FF") << QByteArray();
    }
    void lastFrameAtPause()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, frame);
        for (bool alone : {false, true}) {
            // After frames on a proven grid, and as the stream's only frame.
            frames::FrameStream s;
            const QByteArray before = alone ? QByteArray() : hex("FF 06 60 61 62 63 64 65 FF 06 66 67 68 69 6A 6B");
            if (!before.isEmpty())
                QCOMPARE(s.take(before, 6).value_or(QByteArray()), hex("FF 06 60 61 62 63 64 65"));
            s.take(tail, 6);
            const auto last = s.take(QByteArray(), 6, 255, true);
            QCOMPARE(last.value_or(QByteArray()).toHex(' '), frame.toHex(' '));
            QVERIFY(!s.take(QByteArray(), 6, 255, true)); // handed once
        }
    }

    // Lines from the old reader's faults, in blocks of several sizes: no frame handed on that
    // was not sent whole; `atLeast` frames handed on; `doubt`: the reader ends in doubt (two
    // chains hold: the link starts the stream afresh).
    void onlySentFrames_data()
    {
        QTest::addColumn<Line>("line");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<bool>("doubt");
        {
            // A register reading FF and FE in turn beside one reading the count.
            Line l;
            for (int k = 0; k < 200; ++k)
                l.add(frameOf(QByteArray(1, char(0x30 + k % 7)) + char(k % 2 ? 0xFE : 0xFF) + hex("06 41 42 43")));
            QTest::newRow("value flips FF/FE beside the count") << l << 6 << 190 << false;
        }
        {
            // The last two registers start to read FF and the count; 2 or 3 bytes of noise in the
            // next gap. Two chains hold then: the unit's reads frames like the last one, the
            // pair's reads them turned round, whether the values stand still or move.
            for (const char *noise : {"00 01", "13 77 02"}) {
                for (bool moving : {false, true}) {
                    Line l;
                    for (int k = 0; k < 20; ++k) {
                        QByteArray data = hex("21 22 23 24 25 26");
                        if (moving)
                            data[0] = char(k);
                        if (k >= 10)
                            data.replace(4, 2, hex("FF 06"));
                        l.add(frameOf(data));
                        if (k == 11)
                            l.addDamaged(hex(noise));
                    }
                    QTest::addRow("pair appears, %s in the next gap, values %s", noise, moving ? "moving" : "standing")
                        << l << 6 << 15 << false;
                }
            }
        }
        {
            // The stream's first frame loses a byte; the data hold FF and the count.
            Line l;
            l.addDamaged(hex("FF 06 21 22 FF 06 26"));
            for (int k = 0; k < 20; ++k)
                l.add(frameOf(hex("21 22 FF 06") + char(0x30 + k) + char(0x40)));
            QTest::newRow("first frame loses a byte") << l << 6 << 0 << true;
            Line gained;
            gained.addDamaged(hex("FF 06 21 22 FF 06 99 25 26"));
            for (int k = 0; k < 20; ++k)
                gained.add(frameOf(hex("21 22 FF 06") + char(0x30 + k) + char(0x40)));
            QTest::newRow("first frame gains a byte") << gained << 6 << 0 << true;
            Line clean;
            for (int k = 0; k < 20; ++k)
                clean.add(frameOf(hex("21 22 FF 06") + char(0x30 + k) + char(0x40)));
            QTest::newRow("first frame whole") << clean << 6 << 19 << false;
        }
        {
            // Count 16, FF 10 at data 7-8 (the frame's middle); frame 5 loses a byte after the
            // pair, frame 6 one before it.
            Line l;
            for (int k = 0; k < 20; ++k) {
                QByteArray data(16, 0);
                for (int i = 0; i < 16; ++i)
                    data[i] = char(0x20 + i + k);
                data[7] = char(0xFF);
                data[8] = char(0x10);
                const QByteArray f = frameOf(data);
                if (k == 5)
                    l.addDamaged(QByteArray(f).remove(12, 1));
                else if (k == 6)
                    l.addDamaged(QByteArray(f).remove(4, 1));
                else
                    l.add(f);
            }
            QTest::newRow("pair in the middle, two frames damaged") << l << 16 << 10 << false;
        }
        {
            // Without a count, count 1: data FF and noise 01 FE between frames.
            Line l;
            for (int k = 0; k < 30; ++k) {
                l.add(hex("FF 01 FF"));
                if (k % 5 == 2 && k < 25)
                    l.addDamaged(hex("01 FE"));
            }
            QTest::newRow("count 1, FF data, noise 01 FE") << l << -1 << 5 << false;
            QTest::newRow("speed frame, noise 01 FE") << l << 1 << 5 << false;
        }
        {
            // Noise of one to three bytes in the gaps, no pair in the data: the grid is found again.
            Line l;
            for (int k = 0; k < 60; ++k) {
                l.add(frameOf(QByteArray(1, char(k)) + hex("11 12 13 14 15 16 17")));
                if (k % 9 == 4)
                    l.addDamaged(QByteArray(1 + k % 3, char(0x5A)));
            }
            QTest::newRow("noise, no pair in the data") << l << 8 << 25 << false;
        }
        {
            // A byte lost now and then, no pair in the data.
            Line l;
            for (int k = 0; k < 60; ++k) {
                const QByteArray f = frameOf(QByteArray(1, char(k)) + hex("FF 12 13 FF 15 16 17"));
                if (k % 11 == 5)
                    l.addDamaged(QByteArray(f).remove(6, 1));
                else
                    l.add(f);
            }
            QTest::newRow("lost bytes, FF in the data") << l << 8 << 25 << false;
        }
        {
            // The count 0xFF (a full air-bag code list, FF 00 among the codes), without a
            // given count: bytes lost, bytes added, FF FF and runs of FF between frames.
            Line l;
            for (int k = 0; k < 24; ++k) {
                QByteArray data = QByteArray(127, char(0x41 + k % 5)) + hex("FF 00") + QByteArray(126, char(0x42));
                data[200] = char(k);
                const QByteArray f = frameOf(data);
                switch (k % 4 == 2 ? 1 + k / 4 % 4 : 0) {
                case 1: l.addDamaged(QByteArray(f).remove(100 + k, 1)); break;
                case 2: l.addDamaged(QByteArray(f).insert(3 + k, char(0x55))); break;
                case 3: l.addDamaged(hex("FF FF")), l.add(f); break;
                case 4: l.addDamaged(QByteArray(3 + k % 4, char(0xFF))), l.add(f); break;
                default: l.add(f); break;
                }
            }
            QTest::newRow("count 255, disturbed") << l << -1 << 6 << false;
        }
        {
            // Values that drift (one fast, the others slow) and a stray pair now and then: the
            // frames a grid on the data's pair would read are the last ones turned round.
            for (int pairAt : {0, 2, 4}) {
                Line l;
                for (int k = 0; k < 80; ++k) {
                    QByteArray data = hex("31 32 33 34 35 36");
                    data[1] = char(0x40 + (k * 7) % 50);
                    data[5] = char(0x60 + k / 20);
                    data.replace(pairAt, 2, hex("FF 06"));
                    if (k % 20 == 10)
                        l.addDamaged(hex("FF 06"));
                    l.add(frameOf(data));
                }
                QTest::addRow("stray pair, data pair at %d, values drifting", pairAt) << l << 6 << 60 << false;
            }
        }
        {
            // A frame cut by as many bytes as the data's pair stands from the frame's end: the
            // grid held would go on on that pair.
            Line l;
            for (int k = 0; k < 60; ++k) {
                const QByteArray f = frameOf(hex("31") + char(0x40 + k % 30) + hex("33 34 FF 06"));
                if (k % 15 == 7)
                    l.addDamaged(f.left(2));
                else
                    l.add(f);
            }
            QTest::newRow("frame cut by the pair's distance") << l << 6 << 40 << false;
        }
        {
            // A frame cut short by as many bytes as the data's pair stands from the end of the
            // frame after it, 17 values drifting: the cut frame and the next one's start read as
            // a frame and the next header stands on the pair, but they read like the last frame
            // cut and begun again, not like the last frame.
            Line l;
            for (int k = 0; k < 60; ++k) {
                QByteArray data(17, 0);
                for (int i = 0; i < 17; ++i)
                    data[i] = char(0x20 + 9 * i + (i == 3 ? (k * 5) % 40 : k / 50));
                data.replace(7, 2, hex("FF 11"));
                const QByteArray f = frameOf(data);
                if (k % 15 == 7)
                    l.addDamaged(f.left(10));
                else
                    l.add(f);
            }
            QTest::newRow("frame cut by the distance of a pair in mid-data") << l << 17 << 45 << false;
        }
        {
            // After a break, a stray pair where the next header was due at the very frame where the
            // values put a pair at the data's end: the chain that ran through the stray pair onto
            // the data's pair had read the unit's frames before, but its last frames read the
            // unit's turned round; the unit's own grid reads them as they were.
            Line l;
            for (int k = 0; k < 10; ++k)
                l.add(hex("FF 07 15 03 FF 17 FF 01 24"));
            l.addDamaged(hex("FF 07 15 03 17 FF 01 24"));
            l.add(hex("FF 07 15 03 FF 17 FF 01 24"));
            l.add(hex("FF 07 15 03 FF 17 FF 01 24"));
            l.addDamaged(hex("FF 07"));
            for (int k = 0; k < 10; ++k)
                l.add(hex("FF 07 15 03 FF 17 FF FF 07"));
            QTest::newRow("stray pair after a break where a pair appears") << l << 7 << 15 << false;
        }
        {
            // A stray pair at the very frame where a value changes, then a byte lost: the frame
            // on the pair's grid came back twice, byte for byte, and took the grid.
            Line l;
            for (int k = 0; k < 60; ++k) {
                const QByteArray f = frameOf(hex("21 22 23") + char(k < 20 ? 0x24 : 0x25) + hex("FF 06"));
                if (k == 20)
                    l.addDamaged(hex("FF 06"));
                if (k == 23)
                    l.addDamaged(QByteArray(f).remove(3, 1));
                else
                    l.add(f);
            }
            QTest::newRow("stray pair where a value changes, then a lost byte") << l << 6 << 45 << false;
        }
        {
            // Data FF 06 FF 06 FF 06 (every grid reads the same frame), a break, new values.
            Line l;
            for (int k = 0; k < 40; ++k) {
                const QByteArray f = k < 10 ? frameOf(hex("FF 06 FF 06 FF 06"))
                                            : frameOf(hex("FF 06") + char(0x30 + k % 3) + hex("32 FF 06"));
                if (k == 10)
                    l.addDamaged(QByteArray(f).remove(4, 1));
                else
                    l.add(f);
            }
            // Every grid then reads frames as like the last as the unit's: the evidence stays even,
            // nothing is handed on and the stream is to start afresh.
            QTest::newRow("data all pairs, a break, new values") << l << 6 << 10 << true;
        }
        {
            // Count 5, FF 05 among the data, garbage without a pair between whole frames.
            Line l;
            for (int k = 0; k < 42; ++k) {
                l.add(frameOf(hex("FF 05 FF FF 05")));
                if (k % 10 == 3)
                    l.addDamaged(hex("FE"));
                if (k % 10 == 7)
                    l.addDamaged(hex("FE FE 05"));
            }
            QTest::newRow("count 5, pairs in the data, FE garbage") << l << 5 << 20 << false;
        }
        {
            // A code list, its count not known: the first frame loses its count byte, so the
            // stream begins FF FE, and FF FE stands among the values exactly 256 bytes on. The
            // frames of five chained inside that "first frame" show it is none; with FF 05 in
            // their data, which of their grids is the unit's stays even.
            Line l;
            l.addDamaged(hex("FF FE 05 A1 B2 C3"));
            for (int k = 0; k < 110; ++k)
                l.add(frameOf(hex("FF 05 30 FF FE")));
            QTest::newRow("count not known, first frame's count lost, FF FE a long frame on") << l << -1 << 0 << true;
        }
        {
            // Count not known: 26 values holding FF 0C at data 2 and 16, 14 bytes apart, so frames
            // of twelve chain inside the unit's at half their length. After a break their chain has
            // three headers before the unit's has two; the unit's grid is the one taken.
            Line l;
            const QByteArray data = hex("05 13 FF 0C 0E D9 D3 57 BC F3 6E 32 FF FF EE 3B FF 0C 43 F0 FF 3A 79 37 46 C8");
            for (int k = 0; k < 40; ++k) {
                if (k == 10 || k == 25)
                    l.addDamaged(frameOf(data).insert(2, char(0xDC))); // a byte added after the header
                else
                    l.add(frameOf(data));
            }
            QTest::newRow("count not known, frames of another count chained inside") << l << -1 << 30 << false;
        }
        {
            // A pair standing in the middle of 17 data bytes beside three 16-bit values whose low
            // bytes leap by 67 a frame, the other values drifting by two; a burst of noise in
            // every 40th gap. Some frames after a break the low bytes may lie anywhere and the
            // slow values have drifted past a byte's few steps: the values that move slowly still
            // tell the unit's grid from the pair's, and most of the stream is handed on.
            Line l;
            for (int k = 0; k < 400; ++k) {
                QByteArray data(17, 0);
                const int slow = std::abs((2 * k) % 120 - 60);
                for (int i = 0; i < 17; ++i)
                    data[i] = char(0x10 + 11 * i + slow);
                for (int low : {1, 5, 13})
                    data[low] = char(67 * k + 31 * low);
                data.replace(8, 2, hex("FF 11"));
                l.add(frameOf(data));
                if (k % 40 == 20)
                    l.addDamaged(QByteArray(1 + k % 3, char(0x5A + k % 7)));
            }
            QTest::newRow("standing pair, fast low bytes beside slowly drifting values, noise") << l << 17 << 360 << false;
        }
        {
            // A pair standing in 17 data bytes, the other values standing but four switches that
            // change together every 50 frames, each time just after a burst of noise: the frames
            // after the break differ from the last one handed on in those four values, a quarter
            // of them, and the pair's grid reads them unlike in far more. Most of the stream is
            // handed on, not held back until the switches change again.
            Line l;
            for (int k = 0; k < 300; ++k) {
                QByteArray data(17, 0);
                for (int i = 0; i < 17; ++i)
                    data[i] = char(0x10 + 13 * i);
                for (int sw : {1, 5, 11, 14})
                    data[sw] = char((k / 50) % 2 ? 0x80 | sw : sw);
                data.replace(7, 2, hex("FF 11"));
                if (k % 50 == 0 && k > 0)
                    l.addDamaged(hex("5A 13"));
                l.add(frameOf(data));
            }
            QTest::newRow("standing pair, four switches change together after noise") << l << 17 << 270 << false;
        }
        {
            // A pair standing at the end of 17 data bytes, values drifting, a little noise in
            // the gaps (one burst in 60 frames): most of the stream is handed on.
            Line l;
            for (int k = 0; k < 600; ++k) {
                QByteArray data(17, 0);
                for (int i = 0; i < 17; ++i)
                    data[i] = char(0x20 + 9 * i + (i == 3 ? (k * 5) % 40 : k / 50));
                data.replace(15, 2, hex("FF 11"));
                l.add(frameOf(data));
                if (k % 60 == 30)
                    l.addDamaged(QByteArray(1 + k % 3, char(0x5A + k % 7)));
            }
            QTest::newRow("standing pair, drifting values, light noise") << l << 17 << 560 << false;
        }
        {
            // Eight data bytes: a 16-bit value whose low byte leaps by 90 a frame, the pair FF 08
            // standing, four values sweeping up and down a step a frame, past each other's values;
            // a burst of noise every 30 frames, and now and then a second three frames later. Some
            // frames after a break, four values are all the evidence: weighed with how far they
            // move, they tell the unit's grid from the pair's. A last frame many frames back,
            // weighed value by value, tells nothing: where the sweeping values pass each other, the
            // pair's grid reads as close to it as the unit's.
            Line l;
            const auto sweep = [](int k, int period, int low, int high) {
                const int p = k % period;
                const int half = period / 2;
                return low + (high - low) * (p < half ? p : period - p) / half;
            };
            for (int k = 0; k < 3000; ++k) {
                const int wide = sweep(k, 400, 4000, 40000);
                const QByteArray data = QByteArray(1, char(wide >> 8)) + char(wide & 0xFF) + char(sweep(k, 160, 0x20, 0xC0))
                                        + char(sweep(k + 60, 200, 0x40, 0xE0)) + hex("FF 08")
                                        + char(sweep(k + 30, 180, 0x30, 0xD0)) + char(sweep(k + 90, 140, 0x10, 0xB0));
                if (k % 30 == 15 || (k % 90 == 18))
                    l.addDamaged(QByteArray(1 + k % 3, char(0x5A + k % 7)));
                l.add(frameOf(data));
            }
            QTest::newRow("eight values, standing pair, every value moving, noise") << l << 8 << 2600 << false;
        }
        {
            // The pair at the start of eight data bytes, every other value moving a step each
            // frame and a 16-bit value's low byte by 16; two frames cut two bytes short, where the
            // next frame's header stands on the cut frame's pair. Read on the pair, the frames after
            // the cut are the last ones turned round, but no value stands still to show it byte for
            // byte: within a step or two, they do.
            Line l;
            for (int k = 0; k < 120; ++k) {
                const int wide = 0x5200 + 16 * k;
                const QByteArray frame = frameOf(hex("FF 08") + char(0xE0 - k) + char(0x20 + k) + char(0x36 + k / 2)
                                                 + char(0xC0 - k) + char(wide >> 8) + char(wide & 0xFF));
                if (k == 30 || k == 90) {
                    l.sent << frame;
                    l.addDamaged(frame.left(8));
                } else {
                    l.add(frame);
                }
            }
            QTest::newRow("pair at the start, every value moving, frames cut by two bytes") << l << 8 << 110 << false;
        }
        {
            // Twelve values three apart standing still but for a switch reading FF and FE in turn
            // before the count; every 100 frames the whole set moves up by 19 and the pair moves.
            // The new set lies within a step or two of the last frame turned round by five values,
            // but values that stood still do not drift: it is new values, not a slip, and is handed on.
            Line l;
            for (int k = 0; k < 300; ++k) {
                const int set = k / 100;
                QByteArray data(12, 0);
                for (int i = 0; i < 12; ++i)
                    data[i] = char(0x21 + 0x13 * set + 3 * i);
                data.replace(set == 0 ? 0 : set == 1 ? 6 : 10, 2, hex("FF 0C"));
                data.replace(3, 2, QByteArray(1, char(k % 2 ? 0xFE : 0xFF)) + char(0x0C));
                l.add(frameOf(data));
            }
            QTest::newRow("values standing, a switch flipping, the whole set moving at once") << l << 12 << 297 << false;
        }
        {
            // Six values: a switch reading FF and FE in turn before a value equal to the count, a
            // value leaping by 121 a frame (the low byte of a fast 16-bit value), the rest
            // standing; noise every 25 frames. The switch's pair never chains, so after each break
            // the unit's chain is the only one that holds, though never alone in its frames: it is
            // taken a few frames on, not held in doubt until the link starts the stream afresh.
            Line l;
            for (int k = 0; k < 600; ++k) {
                const QByteArray data = hex("C7") + char(k % 2 ? 0xFE : 0xFF) + hex("06 C9") + char(0x81 + 121 * k) + hex("09");
                if (k % 25 == 12)
                    l.addDamaged(QByteArray(1 + k % 3, char(0x5A + k % 7)));
                l.add(frameOf(data));
            }
            QTest::newRow("six values, a switch flipping beside its count, a value leaping") << l << 6 << 480 << false;
        }
    }
    void onlySentFrames()
    {
        QFETCH(Line, line);
        QFETCH(int, expectedCount);
        QFETCH(int, atLeast);
        QFETCH(bool, doubt);
        const QSet<QByteArray> sent(line.sent.begin(), line.sent.end());
        for (int chunk : {1, 2, 3, 7, 16, 40}) {
            frames::FrameStream s;
            int taken = 0;
            for (qsizetype at = 0; at < line.bytes.size(); at += chunk)
                if (const auto f = s.take(line.bytes.mid(at, chunk), expectedCount)) {
                    QVERIFY2(sent.contains(*f), qPrintable(f->toHex(' ') + QStringLiteral(" in blocks of %1").arg(chunk)));
                    ++taken;
                }
            if (chunk == 1)
                QVERIFY2(taken >= atLeast, qPrintable(QString::number(taken)));
            QCOMPARE(s.inDoubt(), doubt);
        }
    }

    // A frame cut at its data pair where the values beside the pair are equal in pairs (data
    // 6F, a fast value, FF 06, 6F, a slow one): read on the pair, the frames swap the two
    // values, which differ in one value more than the unit's do. How far the values moved tells
    // them apart: the grid goes back to the unit's at the frame after the cut.
    void cutFrameBesideEqualValues()
    {
        Line line;
        for (int k = 0; k < 80; ++k) {
            const QByteArray frame = frameOf(hex("6F 00 FF 06 6F 1C").replace(1, 1, QByteArray(1, char(0xC0 + 3 * (k % 12)))));
            if (k == 30)
                line.addDamaged(frame.left(4)); // cut where the next frame's pair stands from its start
            else
                line.add(frame);
        }
        const QSet<QByteArray> sent(line.sent.begin(), line.sent.end());
        frames::FrameStream s;
        int taken = 0;
        int neverSent = 0;
        for (qsizetype at = 0; at < line.bytes.size(); ++at)
            if (const auto f = s.take(line.bytes.mid(at, 1), 6))
                sent.contains(*f) ? ++taken : ++neverSent;
        // The frame read across the cut reads as the last one cut; the frame after it, turned
        // round, shows it was: it is not handed on, nor any after it.
        QCOMPARE(neverSent, 0);
        QVERIFY2(taken >= 75, qPrintable(QString::number(taken)));
    }

    // The pair at the data's start, two frames cut by the pair's distance three frames apart,
    // a value moving at the first. Each cut frame reads as whole (its last values became the
    // pair) and is handed on; the frames after the first read turned round, a break. The cut
    // frame is no evidence of the unit's values then: weighed against it, the grid across the
    // second cut, on the pair, would read like the last frames and hold for good.
    void twoCutsAtThePairsDistance()
    {
        Line line;
        auto frame = [](int a, int b) { return frameOf(hex("FF 06") + char(a) + char(b) + hex("26 42")); };
        for (int k = 0; k < 10; ++k)
            line.add(frame(0x6A, 0x2E));
        line.addDamaged(frame(0x6B, 0x2E).left(6));
        line.add(frame(0x6B, 0x2E));
        line.add(frame(0x6B, 0x2E));
        line.addDamaged(frame(0x6B, 0x2E).left(6));
        for (int k = 0; k < 40; ++k)
            line.add(frame(0x6B, 0x2F + k / 8));
        const QSet<QByteArray> sent(line.sent.begin(), line.sent.end());
        for (int chunk : {1, 3, 8}) {
            frames::FrameStream s;
            int taken = 0;
            int neverSent = 0;
            for (qsizetype at = 0; at < line.bytes.size(); at += chunk)
                if (const auto f = s.take(line.bytes.mid(at, chunk), 6))
                    sent.contains(*f) ? ++taken : ++neverSent;
            QVERIFY2(neverSent == 0, qPrintable(QString::number(neverSent)));
            QVERIFY2(taken >= 40, qPrintable(QString::number(taken)));
        }
    }

    // A stray FF and the count between two frames whose data end in FF and the count: the
    // next frame on the old grid is the last one turned round, a break; the unit's grid, two
    // bytes on, reads the last frame again and is taken.
    void strayPairBeforeDataEndingInPair()
    {
        frames::FrameStream s;
        const QByteArray f = frameOf(hex("21 22 23 24 FF 06"));
        QList<QByteArray> handed;
        const QByteArray line = f + f + f + hex("FF 06") + f + f + f + f.left(2);
        for (qsizetype at = 0; at < line.size(); ++at)
            if (const auto frame = s.take(line.mid(at, 1), 6))
                handed << *frame;
        QCOMPARE(handed.size(), 5); // three before the stray pair, two once the grid is taken again
        for (const QByteArray &frame : std::as_const(handed))
            QCOMPARE(frame.toHex(' '), f.toHex(' '));
        QVERIFY(s.locked());
    }

    // A new stream forgets the bytes and the grid of the last.
    void restart()
    {
        frames::FrameStream s;
        QVERIFY(!s.take(hex("FF 05 01 02"), 5));
        s.restart();
        QCOMPARE(s.take(hex("FF 02 01 02 FF 02"), 2).value_or(QByteArray()), hex("FF 02 01 02"));
    }

    // Runs of FF: a count is never FF, so they hold no header and no frame is made of them.
    void runsOfFf()
    {
        QByteArray block(64 * 1024, char(0xFF));
        frames::FrameStream s;
        QVERIFY(!s.take(block, -1));
        QVERIFY(!s.take(QByteArray(1, char(0xFF)) + block, -1));
        QVERIFY(!s.inDoubt());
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
