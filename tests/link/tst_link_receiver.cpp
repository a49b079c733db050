#include "link/FrameStream.h"
#include "link/LinkReceiver.h"
#include "platform/VirtualClock.h"

#include <QTest>

namespace {

// Frames of 6 values with 0xFF 0x06 standing at data 2, the other values jumping from frame to
// frame: after a break, the unit's grid and the pair's both hold and the values favour neither.
QByteArray jumpingFrames(int from, int frames)
{
    QByteArray bytes;
    for (int k = from; k < from + frames; ++k) {
        const auto value = [&](int i) { return char(0x10 + (k * 67 + i * 29) % 0xC0); };
        bytes += QByteArray("\xFF\x06", 2) + value(0) + value(1) + QByteArray("\xFF\x06", 2) + value(4) + value(5);
    }
    return bytes;
}

// The same frames with no pair in their data: one chain, whose grid is taken alone.
QByteArray plainFrames(int from, int frames)
{
    QByteArray bytes = jumpingFrames(from, frames);
    for (qsizetype i = 4; i < bytes.size(); i += 8)
        bytes[i] = char(0x20);
    return bytes;
}

} // namespace

class LinkReceiverTest : public QObject {
    Q_OBJECT
private slots:
    // Doubt lasts until a grid is taken: a stray byte between, which ends the chains for a
    // moment, does not put off the restart. Each stretch of doubt here is shorter than the
    // restart's wait; together they are longer.
    void doubtLastsAcrossABreak()
    {
        VirtualClock clock;
        LinkReceiver receiver;
        frames::FrameStream reader; // the same bytes, to see the reader's state at each step
        receiver.streamStarted();
        const auto feed = [&](const QByteArray &bytes) {
            for (char byte : bytes) {
                receiver.streamFrame(QByteArray(1, byte), 6, 255, false);
                reader.take(QByteArray(1, byte), 6);
            }
        };
        feed(jumpingFrames(0, 3));
        QVERIFY(reader.locked());
        const int stretchMs = LinkReceiver::kDoubtRestartMs * 2 / 3;
        int frame = 3;
        for (int stretch = 0; stretch < 2; ++stretch) {
            feed(QByteArray("\x5A", 1));
            feed(jumpingFrames(frame, 6));
            frame += 6;
            QVERIFY(reader.inDoubt());
            QVERIFY(!receiver.doubtLasted());
            clock.advance(stretchMs);
        }
        feed(jumpingFrames(frame, 1));
        QVERIFY(reader.inDoubt());
        QVERIFY(receiver.doubtLasted());
    }

    // A frame handed on ends the doubt, though each block that brings one ends in a break (two
    // stray bytes where the next header is due), so the reader holds no grid when it returns.
    void doubtEndsWithAFrame()
    {
        VirtualClock clock;
        LinkReceiver receiver;
        receiver.streamStarted();
        const QByteArray stray("\x5A", 1);
        receiver.streamFrame(jumpingFrames(0, 3) + stray + jumpingFrames(3, 6), 6, 255, false);
        clock.advance(LinkReceiver::kDoubtRestartMs * 2 / 3);
        for (int block = 0; block < 4; ++block) {
            QVERIFY(receiver.streamFrame(plainFrames(10 + 6 * block, 5) + stray + stray, 6, 255, false));
            clock.advance(LinkReceiver::kDoubtRestartMs / 3);
        }
        receiver.streamFrame(plainFrames(40, 1), 6, 255, false);
        QVERIFY(!receiver.doubtLasted());
    }
};

QTEST_MAIN(LinkReceiverTest)
#include "tst_link_receiver.moc"
