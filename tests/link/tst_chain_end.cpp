#include "display/LiveDataStates.h"
#include "link/EcuLink.h"
#include "platform/SettingsStore.h"
#include "support/LineRig.h"
#include "support/PtyLine.h"
#include "platform/Tick.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/MemoryReadStates.h"
#include "link/UnitExpectation.h"
#include "platform/CommPort.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// How the link ends a chain and takes a stop answer, over a pseudo-terminal whose far
// side the test plays: what reaches the unit, and when the chain goes on.

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace

class ChainEndTest : public QObject {
    Q_OBJECT
private slots:
    // A stale frame whose data bytes are all 0xCF: only the 0xCF where the next frame
    // would begin, with a quiet line after it, is the stop answer, taken once.
    void staleTailIsNotTheStopAnswer()
    {
        LineRig rig;
        QVERIFY(rig.open());
        int answered = 0;
        rig.link.receiveStates().dispatcher().setHandler(memread::kRomFastNext, [&](QByteArray &) {
            if (rig.link.answerHeard(0xCF))
                ++answered;
        });
        rig.link.stopStream(memread::kRomFastNext, {10, 4}); // four bytes of the frame in flight seen already
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("30"); }, 2000));
        // The rest of the frame (six data bytes 0xCF), then the answer: one stop answer.
        rig.line.reply(hex("CF CF CF CF CF CF CF"));
        QVERIFY(waitFor([&] { return answered == 1; }, 2000));
        QCOMPARE(rig.link.state(), ReceiveState(memread::kRomFastNext));
        QCOMPARE(rig.line.sent(), hex("30"));
    }

    // The answer on the frame grid is taken only once the line has stayed quiet longer than a
    // USB adapter holds bytes back: a copy of it (a line that repeats a byte) may come in the
    // adapter's next packet, and the chain's next byte would meet it on the line.
    void stopAnswerWaitsOutTheAdapter()
    {
        LineRig rig;
        QVERIFY(rig.open());
        QElapsedTimer sinceAnswer;
        qint64 takenAfterMs = -1;
        rig.link.receiveStates().dispatcher().setHandler(memread::kRomFastNext, [&](QByteArray &) {
            if (rig.link.answerHeard(0xCF) && takenAfterMs < 0)
                takenAfterMs = sinceAnswer.elapsed();
        });
        rig.link.stopStream(memread::kRomFastNext, {10, 4});
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("30"); }, 2000));
        sinceAnswer.start();
        rig.line.reply(hex("11 22 33 44 55 66 CF"));
        QVERIFY(waitFor([&] { return takenAfterMs >= 0; }, 2000));
        QVERIFY2(takenAfterMs >= CommPort::kAdapterLatencyMs, qPrintable(QString::number(takenAfterMs)));
        QCOMPARE(rig.line.sent(), hex("30"));
    }

    // A 0xCF among the data of a frame whose rest comes late (an adapter hands the frame on in
    // pieces), or the answer of a unit that cut its frame short there: off the frame grid it is
    // never taken, however long the line is quiet after it; the stop is asked again, and the
    // 0xCF with nothing after it is the answer, taken once.
    void stopAnswerOnlyOnTheGrid_data()
    {
        QTest::addColumn<QByteArray>("rest"); // what the unit sends after the stop asked again
        QTest::newRow("the frame's rest late") << hex("0A 70 11 22 33 44 55 CF CF");
        QTest::newRow("the frame cut short") << hex("CF");
    }
    void stopAnswerOnlyOnTheGrid()
    {
        QFETCH(QByteArray, rest);
        LineRig rig;
        QVERIFY(rig.open());
        int answered = 0;
        rig.link.receiveStates().dispatcher().setHandler(memread::kRomFastNext, [&](QByteArray &) {
            if (rig.link.answerHeard(0xCF))
                ++answered;
        });
        rig.link.stopStream(memread::kRomFastNext, {10, 0}); // frames of 10 bytes, the next begins one
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("30"); }, 2000));
        rig.line.reply(hex("FF 08 CF")); // the frame in flight, to its first data byte
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("30 30"); }, 3000));
        QCOMPARE(answered, 0);
        rig.line.reply(rest);
        QVERIFY(waitFor([&] { return answered > 0; }, 2000));
        QVERIFY(waitFor([&] { return !rig.link.ending(); }, 2000));
        QCOMPARE(answered, 1);
        QCOMPARE(rig.line.sent(), hex("30 30"));
    }

    // The end's wait for an answer runs out while the answer already waits in the device: the
    // window thread was busy (a slow paint) when it came. The end reads the device first and
    // completes with the user's value, instead of asking for an ignition cycle.
    void answerWaitingWhileTheThreadWasBusy()
    {
        LineRig rig;
        QVERIFY(rig.open());
        rig.env.messages->answer = msgbox::Answer::Cancel;
        rig.link.receiveStates().dispatcher().setHandler(LiveDataStates::kDisplayCommand, [&](QByteArray &) {
            if (rig.link.answerHeard(0xF5))
                rig.link.sendData(0x1E, LiveDataStates::kDisplayEcho, 1);
        });
        rig.link.sendData(0x0A, LiveDataStates::kDisplayCommand, 1, {0x1E, 0x01});
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("0A"); }, 2000));
        rig.line.reply(hex("F5"));
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("0A 1E"); }, 2000));
        bool ended = false;
        rig.link.endChain([&] { ended = true; });
        // Just before the end's bound, the code's echo comes while the thread is held up past it.
        QTimer::singleShot(UnitExpectation::kUncertainAnswerWaitMs - 100, &rig.link, [&] {
            rig.line.reply(hex("1E"));
            QThread::msleep(300);
        });
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("0A 1E 01"); }, 4000));
        rig.line.reply(hex("01"));
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("0A 1E 01 30"); }, 3000));
        rig.line.reply(hex("CF"));
        QVERIFY(waitFor([&] { return ended; }, 3000));
        QVERIFY(!rig.link.unitMayAwaitValue());
        QVERIFY(rig.env.messages->messages.empty());
    }

    // A byte equal to the awaited answer already waits in the device when the command goes out:
    // it came before the command and answers nothing. The command's own answer never comes, and
    // the register is a command byte: nothing more goes out.
    void staleByteEqualToTheAnswer()
    {
        LineRig rig;
        QVERIFY(rig.open());
        rig.env.messages->answer = msgbox::Answer::Cancel;
        rig.line.reply(hex("A5")); // in the device, not yet read
        QVERIFY(waitFor([&] { return rig.link.port().bytesAvailable() == 1; }, 2000));
        rig.link.sendData(0x5A, LiveDataStates::kDisplayCommand, 1, {0x0A});
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("5A"); }, 2000));
        QVERIFY(!rig.link.exchange().expectation().certain());
        rig.link.endChain();
        QVERIFY(waitFor([&] { return rig.link.unitMayAwaitValue(); }, 5000));
        QCOMPARE(rig.line.sent(), hex("5A"));
    }

    // Ending where the unit may wait for an argument: the link completes the exchange with the
    // register the chain planned, never a stop byte the unit would take for the argument (a
    // register read nobody asked for), and never the chain's next command. When the answer
    // never comes, the register goes out all the same unless it is a command byte: then
    // nothing more goes out, and the user is asked to switch the ignition off and on (the
    // fact kept with the settings). After the register a stop leaves the unit at rest, and
    // the chain's follow-up runs.
    void endWhereTheUnitWaitsForAnArgument_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<bool>("echoOfCommand");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("ends");
        // The late echo of 0x5A, then of the register: the register goes out, 0xF0 does not.
        QTest::newRow("late echo") << 0x0C << true << hex("5A 0C 30") << true;
        // No echo ever: the register itself after the wait for the echo, then its echo ends it.
        QTest::newRow("no echo") << 0x0C << false << hex("5A 0C 30") << true;
        // The echo late, and the register a command byte: certain once the echo came.
        QTest::newRow("late echo, register a command byte") << 0x0A << true << hex("5A 0A 30") << true;
        // No echo ever, and the register is a command byte (0x0A starts a test): nothing.
        QTest::newRow("no echo, register a command byte") << 0x0A << false << hex("5A") << false;
    }
    void endWhereTheUnitWaitsForAnArgument()
    {
        QFETCH(int, reg);
        QFETCH(bool, echoOfCommand);
        QFETCH(QByteArray, sent);
        QFETCH(bool, ends);
        LineRig rig;
        QVERIFY(rig.open());
        rig.env.messages->answer = msgbox::Answer::Cancel;
        rig.link.receiveStates().dispatcher().setHandler(LiveDataStates::kDisplayCommand, [&](QByteArray &) {
            if (rig.link.answerHeard(0xA5))
                rig.link.sendData(std::uint8_t(reg), LiveDataStates::kDisplayEcho, 1);
        });
        rig.link.receiveStates().dispatcher().setHandler(LiveDataStates::kDisplayEcho, [&](QByteArray &) {
            if (rig.link.answerHeard(std::uint8_t(reg)))
                rig.link.sendData(0xF0, LiveDataStates::kShowing, 20);
        });
        rig.link.sendData(0x5A, LiveDataStates::kDisplayCommand, 1, {std::uint8_t(reg)});
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("5A"); }, 2000));
        bool ended = false;
        rig.link.endChain([&] { ended = true; });
        QCOMPARE(rig.line.sent(), hex("5A")); // nothing yet: the unit may wait for the register
        if (echoOfCommand)
            rig.line.reply(hex("A5"));
        if (!ends) {
            QVERIFY(waitFor([&] { return !rig.link.ending(); }, 5000));
            QVERIFY(waitFor([&] { return !rig.env.messages->messages.empty(); }, 2000));
            QCOMPARE(rig.line.sent(), sent);
            QVERIFY(!ended);
            QVERIFY(rig.link.unitMayAwaitValue());
            QCOMPARE(settings::read(QStringLiteral("Comms"), QStringLiteral("UnitMayAwaitValue")), QStringLiteral("1"));
            // Nothing goes out before the user confirms: not a stop, not a wake-up.
            rig.link.stopStream(EcuLink::kIdleEntry);
            QVERIFY(!rig.link.exchange().writeWakeUp(0xFF, rig.link.exchange().beginConnect()));
            QCOMPARE(rig.line.sent(), sent);
            return;
        }
        QVERIFY(waitFor([&] { return rig.line.sent().size() == 2; }, 3000));
        rig.line.reply(QByteArray(1, char(reg)));
        QVERIFY(waitFor([&] { return rig.line.sent().size() == 3; }, 3000));
        rig.line.reply(hex("CF"));
        QVERIFY(waitFor([&] { return ended; }, 3000));
        QCOMPARE(rig.line.sent(), sent);
        QVERIFY(!rig.link.ending());
        QVERIFY(!rig.link.unitMayAwaitValue());
    }
};

QTEST_MAIN(ChainEndTest)
#include "tst_chain_end.moc"
