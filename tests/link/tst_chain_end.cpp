#include "display/LiveDataStates.h"
#include "link/EcuLink.h"
#include "platform/SettingsStore.h"
#include "support/PtyLine.h"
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
        TestEnv env;
        PtyLine line;
        EcuLink link;
        QVERIFY(line.open(link.port()));
        int answered = 0;
        link.dispatcher().setHandler(memread::kRomFastNext, [&](QByteArray &block) {
            if (EcuLink::echoFound(block, 0xCF))
                ++answered;
        });
        link.stopStream(memread::kRomFastNext, {10, 4}); // four bytes of the frame in flight seen already
        QVERIFY(waitFor([&] { return line.sent() == hex("30"); }, 2000));
        // The rest of the frame (six data bytes 0xCF), then the answer: one stop answer.
        line.reply(hex("CF CF CF CF CF CF CF"));
        QVERIFY(waitFor([&] { return answered == 1; }, 2000));
        QCOMPARE(int(link.state()), int(memread::kRomFastNext));
        QCOMPARE(line.sent(), hex("30"));
    }

    // Ending where the unit waits for an argument: the exchange completes or, when its
    // answer never comes, is abandoned with stops read as arguments; never a command
    // in between. Then the chain's follow-up runs.
    void endWhereTheUnitWaitsForAnArgument_data()
    {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QByteArray>("sent");
        // The late echo of 0x5A, then of the register: the register goes out, 0xF0 does not.
        QTest::newRow("late echo") << hex("A5 0C") << hex("0C");
        // No echo ever: a stop the unit takes as the register (echoed), then the stop.
        QTest::newRow("no echo") << hex("30 CF") << hex("30 30");
    }
    void endWhereTheUnitWaitsForAnArgument()
    {
        QFETCH(QByteArray, answers);
        QFETCH(QByteArray, sent);
        TestEnv env;
        PtyLine line;
        EcuLink link;
        QVERIFY(line.open(link.port()));
        link.setStateKind({LiveDataStates::kDisplayCommand}, EcuLink::StateKind::Argument);
        link.dispatcher().setHandler(LiveDataStates::kDisplayCommand, [&](QByteArray &block) {
            if (EcuLink::echoFound(block, 0xA5))
                link.sendData(0x0C, LiveDataStates::kDisplayEcho, 1);
        });
        link.dispatcher().setHandler(LiveDataStates::kDisplayEcho, [&](QByteArray &block) {
            if (EcuLink::echoFound(block, 0x0C))
                link.sendData(0xF0, LiveDataStates::kShowing, 20);
        });
        link.ReadMode = LiveDataStates::kDisplayCommand;
        link.port().setRThreshold(1);
        bool ended = false;
        link.endChain([&] { ended = true; });
        QCOMPARE(line.sent(), QByteArray()); // nothing yet: the unit may wait for the register
        if (answers.startsWith(char(0xA5))) {
            line.reply(answers.left(1));
            QVERIFY(waitFor([&] { return line.sent().size() == 1; }, 2000));
            line.reply(answers.mid(1));
        } else {
            QVERIFY(waitFor([&] { return line.sent().size() == 1; }, 3000)); // after the wait for the echo
            line.reply(answers.left(1));
            QVERIFY(waitFor([&] { return line.sent().size() == 2; }, 3000));
            line.reply(answers.mid(1));
        }
        QVERIFY(waitFor([&] { return ended; }, 3000));
        QCOMPARE(line.sent(), sent);
        QVERIFY(!link.ending());
    }
};

QTEST_MAIN(ChainEndTest)
#include "tst_chain_end.moc"
