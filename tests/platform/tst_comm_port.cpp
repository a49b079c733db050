#include "platform/CommPort.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/PtyLine.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace {

constexpr char kInfoAnswer = char(0x2F); // 255 - 0xD0
constexpr int kInfoFrame = 24;           // FF, length 22, the unit information

// The port on the simulated line, collecting what each receive event takes.
struct Line {
    CommPort port;
    QByteArray received;
    std::vector<int> blocks;
    std::function<void()> onBlock;

    bool open()
    {
        settings::write("Comms", "ComPort", "1");
        port.setPortNumber(1);
        QObject::connect(&port, &CommPort::received, [this] {
            const QByteArray block = port.readAll();
            if (block.isEmpty())
                return;
            blocks.push_back(int(block.size()));
            received += block;
            if (onBlock)
                onBlock();
        });
        return port.open().opened();
    }
    void send(std::uint8_t byte) { port.write(QByteArray(1, char(byte))); }
    // Wakes the engine, asks for its information and starts the stream of it.
    bool startInformationStream()
    {
        port.setReadThreshold(1);
        for (std::uint8_t byte : {0xFF, 0xFF, 0xEF}) {
            send(byte);
            testwait::pauseMs(20);
        }
        if (!waitFor([&] { return received.contains(char(0x10)); }))
            return false;
        send(0xD0);
        if (!waitFor([&] { return received.contains(kInfoAnswer); }))
            return false;
        send(0xF0);
        return waitFor([&] { return received.size() > 3 * kInfoFrame; });
    }
};

// A port on the simulated engine, its information stream running.
struct OnTheStream {
    TestEnv env;
    SimUnits sim;
    Line line;
    bool start() { return sim.ready() && line.open() && line.startInformationStream(); }
};

// True when the bytes repeat with the frame's period all along: none lost or doubled.
bool wholeFramesInOrder(const QByteArray &bytes)
{
    const qsizetype start = bytes.indexOf(char(0xFF));
    if (start < 0 || bytes.size() - start < 4 * kInfoFrame)
        return false;
    for (qsizetype i = start; i + kInfoFrame < bytes.size(); ++i)
        if (bytes[i] != bytes[i + kInfoFrame])
            return false;
    return true;
}

} // namespace

class CommPortTest : public QObject {
    Q_OBJECT
private slots:
    // At 9600 baud a stream is about 960 bytes a second: the program wakes up once for
    // each block of the threshold, not for each byte, and every block reaches the threshold.
    void oneWakeUpPerBlock_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::newRow("two frames") << 2 * kInfoFrame;
        QTest::newRow("a few bytes") << 5;
        QTest::newRow("beyond what a device waits for") << 300;
    }
    void oneWakeUpPerBlock()
    {
#ifndef Q_OS_UNIX
        QSKIP("the device waits for the threshold on POSIX terminals only");
#endif
        QFETCH(int, threshold);
        OnTheStream rig;
        QVERIFY(rig.start());
        Line &line = rig.line;
        line.port.setReadThreshold(threshold);
        line.port.readAll(); // the start of the stream: blocks are counted from here
        line.received.clear();
        line.blocks.clear();
        const quint64 wakeUpsBefore = line.port.deviceReads();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitFor([&] { return line.received.size() >= 1500; }, 20000));
        const double seconds = clock.elapsed() / 1000.0;
        const quint64 wakeUps = line.port.deviceReads() - wakeUpsBefore;
        const qsizetype bytes = line.received.size();
        const QString figures = QStringLiteral("%1 bytes, %2 receive events, %3 wake-ups a second")
                                    .arg(bytes / seconds, 0, 'f', 0)
                                    .arg(line.blocks.size() / seconds, 0, 'f', 1)
                                    .arg(wakeUps / seconds, 0, 'f', 1);
        qInfo("%s", qPrintable(figures));
        for (int block : line.blocks)
            QVERIFY2(block >= threshold, qPrintable(figures));
        // Every wake-up brings the rest of a block (the device waits for 255 bytes at most): a
        // slow process only makes the blocks bigger and the wake-ups fewer.
        const int wakeUpsPerBlock = (threshold + 254) / 255;
        QVERIFY2(double(wakeUps) <= double(bytes) * wakeUpsPerBlock / threshold + 2, qPrintable(figures));
        QVERIFY(wholeFramesInOrder(line.received));
    }

    // Bytes short of the threshold raise no event, yet a poll of the count and a read see them.
    void countAndInputSeeBytesBelowThreshold()
    {
        TestEnv env;
        SimUnits sim;
        QVERIFY(sim.ready());
        Line line;
        QVERIFY(line.open());
        line.port.setReadThreshold(200);
        for (std::uint8_t byte : {0xFF, 0xFF, 0xEF}) {
            line.send(byte);
            testwait::pauseMs(20);
        }
        QVERIFY(waitFor([&] { return line.port.bytesAvailable() >= 1; }));
        QVERIFY(line.blocks.empty());
        line.send(0xD0);
        QVERIFY(waitFor([&] { return line.port.bytesAvailable() >= 2; }));
        const QByteArray taken = line.port.readAll();
        QCOMPARE(taken, QByteArray("\x10\x2F"));
        QCOMPARE(line.port.bytesAvailable(), 0);
        QVERIFY(line.blocks.empty());

        // Lowered to what is there already waiting in the device: the next byte raises the event.
        line.send(0xF0);
        QVERIFY(waitFor([&] { return line.port.bytesAvailable() >= 10; }));
        line.port.setReadThreshold(2);
        QVERIFY(waitFor([&] { return !line.blocks.empty(); }));
        QVERIFY(line.blocks.front() >= 10);
    }

    // A threshold of 0 raises no event; the bytes are still there to be read.
    void noThresholdNoEvent()
    {
        OnTheStream rig;
        QVERIFY(rig.start());
        Line &line = rig.line;
        line.port.setReadThreshold(0);
        line.port.readAll();
        const std::size_t blocks = line.blocks.size();
        QVERIFY(waitFor([&] { return line.port.bytesAvailable() >= 100; }));
        QCOMPARE(line.blocks.size(), blocks);
        QVERIFY(line.port.readAll().size() >= 100);
    }

    // Reads and flushes outside the event, while the stream runs, never make the port stop
    // reading (a notification whose bytes were taken must not look like a lost device).
    void readsAndFlushesBetweenEvents()
    {
        OnTheStream rig;
        QVERIFY(rig.start());
        Line &line = rig.line;
        line.port.setReadThreshold(kInfoFrame);
        for (int round = 0; round < 40; ++round) {
            testwait::pauseMs(1 + round % 7);
            if (round % 2)
                line.port.flushInput();
            else
                line.port.readAll();
        }
        QVERIFY(line.port.isOpen());
        line.blocks.clear();
        QVERIFY(waitFor([&] { return line.blocks.size() >= 3; }));
    }

    // While most of a block is still on the wire the reader does not listen at all (a
    // terminal stirs a listening reader for every byte); a single awaited byte is listened
    // for at once, and every block still comes whole.
    void readerRestsWhileABlockIsOnTheWire()
    {
#ifndef Q_OS_UNIX
        QSKIP("the device waits for the threshold on POSIX terminals only");
#endif
        OnTheStream rig;
        QVERIFY(rig.start());
        Line &line = rig.line;
        line.port.setReadThreshold(1);
        QVERIFY(line.port.listening());
        line.port.setReadThreshold(4 * kInfoFrame);
        line.port.flushInput();
        QVERIFY(!line.port.listening());
        line.port.setReadThreshold(1);
        QVERIFY(line.port.listening());
        line.port.setReadThreshold(4 * kInfoFrame);
        line.port.readAll();
        line.received.clear();
        line.blocks.clear();
        QVERIFY(waitFor([&] { return line.blocks.size() >= 4; }));
        for (int block : line.blocks)
            QVERIFY(block >= 4 * kInfoFrame);
        QVERIFY(wholeFramesInOrder(line.received));
    }

    // A whole block that an adapter held back arrives at once, faster than the line's speed:
    // the reader's rest ends one adapter latency after the block was asked for at the latest
    // (at 1200 baud the block takes 333 ms on the wire), by a clock the test moves itself.
    void burstDuringTheRestHandedOnAfterOneLatency_data()
    {
        QTest::addColumn<int>("armedAfterMs");
        QTest::newRow("rest armed with the request") << 0;
        QTest::newRow("rest armed half a latency later") << CommPort::kAdapterLatencyMs / 2;
        QTest::newRow("rest armed a latency later") << CommPort::kAdapterLatencyMs;
    }
    void burstDuringTheRestHandedOnAfterOneLatency()
    {
#ifndef Q_OS_UNIX
        QSKIP("the reader rests on POSIX terminals only");
#endif
        QFETCH(int, armedAfterMs);
        TestEnv env;
        PtyLine line;
        CommPort port;
        qint64 now = 1000;
        port.setClock([&] { return now; });
        QByteArray received;
        QObject::connect(&port, &CommPort::received, [&] { received += port.readAll(); });
        QVERIFY(line.open(port, QStringLiteral("1200,N,8,1")));
        port.write(QByteArray(1, char(0xD0))); // the request
        now += armedAfterMs;
        port.setReadThreshold(40);
        // Resting while the block can still be on its way, never beyond one latency.
        QCOMPARE(port.listening(), armedAfterMs >= CommPort::kAdapterLatencyMs);
        const QByteArray block(40, char(0x5A));
        line.reply(block);
        if (armedAfterMs < CommPort::kAdapterLatencyMs) {
            testwait::pauseMs(5); // the burst is in the device; the clock has not moved on
            QVERIFY(received.isEmpty());
            now = 1000 + CommPort::kAdapterLatencyMs;
        }
        QVERIFY(waitFor([&] { return received == block; }));
    }

    // Events inside a handler's wait take the bytes in order: none lost, none handed twice.
    void nestedWaitsLoseNothing()
    {
        OnTheStream rig;
        QVERIFY(rig.start());
        Line &line = rig.line;
        line.port.setReadThreshold(kInfoFrame + 3);
        line.port.readAll();
        line.received.clear();
        int waits = 0;
        line.onBlock = [&] {
            if (waits < 12) {
                ++waits;
                testwait::pauseMs(15 + 10 * (waits % 3));
            }
        };
        QVERIFY(waitFor([&] { return waits >= 12 && line.received.size() >= 40 * kInfoFrame; }, 20000));
        QVERIFY(wholeFramesInOrder(line.received));
    }
};

QTEST_MAIN(CommPortTest)
#include "tst_comm_port.moc"
