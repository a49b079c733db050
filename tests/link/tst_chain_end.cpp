#include "display/LiveDataStates.h"
#include "link/EcuLink.h"
#include "platform/SettingsStore.h"
#include "support/LineRig.h"
#include "support/PtyLine.h"
#include "platform/Tick.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/MemoryReadStates.h"

#include <QTest>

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
        rig.link.dispatcher().setHandler(memread::kRomFastNext, [&](QByteArray &block) {
            if (EcuLink::echoFound(block, 0xCF))
                ++answered;
        });
        rig.link.stopStream(memread::kRomFastNext, {10, 4}); // four bytes of the frame in flight seen already
        QVERIFY(waitFor([&] { return rig.line.sent() == hex("30"); }, 2000));
        // The rest of the frame (six data bytes 0xCF), then the answer: one stop answer.
        rig.line.reply(hex("CF CF CF CF CF CF CF"));
        QVERIFY(waitFor([&] { return answered == 1; }, 2000));
        QCOMPARE(int(rig.link.state()), int(memread::kRomFastNext));
        QCOMPARE(rig.line.sent(), hex("30"));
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
        rig.link.dispatcher().setHandler(LiveDataStates::kDisplayCommand, [&](QByteArray &block) {
            if (EcuLink::echoFound(block, 0xA5))
                rig.link.sendData(std::uint8_t(reg), LiveDataStates::kDisplayEcho, 1);
        });
        rig.link.dispatcher().setHandler(LiveDataStates::kDisplayEcho, [&](QByteArray &block) {
            if (EcuLink::echoFound(block, std::uint8_t(reg)))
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
            QVERIFY(!rig.link.write(0xFF));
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
