#include "app/LinkNotices.h"
#include "common/Failure.h"
#include "display/LiveDataStates.h"
#include "link/EcuLink.h"
#include "link/PortOpenFailure.h"
#include "link/UnitIdScan.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/PtyLine.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/LinkWaits.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <unistd.h>

namespace {

// The link on port 1, played by the test's own pseudo-terminal line at 9600 baud.
bool openOn(const PtyLine &line, EcuLink &link)
{
    settings::write("Comms", "ComPort", "1");
    settings::write("Comms", "Speed", "9600");
    return line.ready() && openPortNow(link);
}



// The tests' own receive states.
enum class TestStep {
    kRecord,
    kStopAnswer,
    kNextEcho,
    kFailing,
    kNoHandler,
    kTailRead,
    kTailUnread,
    kStream,
    kFrames,
    kAwaited,
    kRunFailure,
    kOtherFailure,
};
constexpr const char *receiveChainName(TestStep) { return "test"; }
using enum TestStep;

// A link whose test state kRecord collects every block it is handed.
struct Recorder {
    explicit Recorder(EcuLink &link)
    {
        link.receiveStates().dispatcher().setHandler(kRecord, [this](QByteArray &block) { received += block; });
    }
    QByteArray received;
};

// Wakes the unit with `id` up and waits for its answer.
bool wakeUp(EcuLink &link, Recorder &rec, std::uint8_t id)
{
    link.setState(kRecord);
    link.linkPort().setReadThreshold(1);
    for (std::uint8_t byte : {std::uint8_t(0xFF), std::uint8_t(0xFF), id}) {
        link.exchange().write(byte);
        testwait::pauseMs(20);
    }
    link.exchange().awaitAnswer();
    return waitFor([&] { return rec.received.contains(char(0xFF - id)); });
}

} // namespace

class EcuLinkTest : public QObject {
    Q_OBJECT
private slots:
    void echoAndActivity()
    {
        EcuLink link;
        showLinkNotices(link);
        QList<int> shown;
        connect(&link, &EcuLink::progressChanged, [&](int v) { shown << v; });
        for (int i = 0; i < 21; ++i)
            link.stepProgress();
        QCOMPARE(shown.first(), 5);
        QCOMPARE(shown[19], 100);
        QCOMPARE(shown.last(), 0);
    }

    void closedPortPrimitives()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        link.sendData(0x30, LiveDataStates::kDisplayEntry, 1);
        QCOMPARE(link.state(), LiveDataStates::kDisplayEntry);
        QCOMPARE(link.port().readThreshold(), 1);
        // No wait on a closed port: the program's clock, moving 1 ms at every reading, hardly moves.
        std::uint32_t now = 0;
        tick::setSource([&] { return ++now; });
        bool ended = false;
        link.endChain([&] { ended = true; });
        QVERIFY(ended);
        tick::setSource({});
        QCOMPARE(link.state(), EcuLink::kStopped);
        QVERIFY2(now < 50, qPrintable(QString::number(now)));
        link.closePort();
    }

    void openFailures()
    {
        TestEnv env;
        SimUnits sim({}, 0);
        QVERIFY(sim.ready());
        settings::write("Comms", "Speed", "9600");
        settings::write("Comms", "Debug", "1");
        EcuLink link;
        showLinkNotices(link);
        link.linkPort().setDebugFolder(env.folder() + "/debug");

        // Each names the port, its device and the cause, with what to do.
        settings::write("Ports", "1", "/dev/no-such-device");
        settings::write("Comms", "ComPort", "1");
        QVERIFY(!openPortNow(link));
        QCOMPARE(env.messages->messages.back().text,
                 QString("Could not open port 1 (/dev/no-such-device):\nThere is no such device. Check that the "
                         "adapter is plugged in, or choose its port in the settings."));
        QCOMPARE(env.messages->messages.back().title, QString("Dazide Torvane I"));
        QVERIFY(!link.port().isOpen());
        QVERIFY(!QDir(env.folder() + "/debug").exists()); // no debug log without a port

        QFile plain(env.folder() + "/plain-file");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        for (const QString &notSerial : {plain.fileName(), QStringLiteral("/dev/null")}) {
            settings::write("Ports", "1", notSerial);
            QVERIFY(!openPortNow(link));
            QCOMPARE(env.messages->messages.back().text,
                     "Could not open port 1 (" + notSerial +
                         "):\nThis is not a serial device. Choose the adapter's port in the settings.");
            QVERIFY(!link.port().isOpen());
        }

        PortHolder holder(sim.device());
        QVERIFY(holder.holding());
        settings::write("Ports", "1", sim.device());
        QVERIFY(!openPortNow(link));
        QCOMPARE(env.messages->messages.back().text,
                 "Could not open port 1 (" + sim.device() +
                     "):\nPort already open. Another program, or the wide-band controller's link, holds it: close "
                     "that program, or give each link its own port in Settings > Communication.");
        QVERIFY(!link.port().isOpen());

        // A port number that does not read is taken as its default (port 1), as any other setting,
        // and the user is told once which value was not read (no "Unexpected error #13").
        settings::write("Comms", "ComPort", "x");
        env.messages->messages.clear();
        QVERIFY(!openPortNow(link));
        QCOMPARE(int(link.port().portNumber()), 1);
        QVERIFY(waitFor([&] { return env.messages->messages.size() == 2; }));
        QCOMPARE(env.messages->messages.back().text,
                 QString("These stored settings could not be read. Their defaults are used until they are saved "
                         "again:\nComms\\ComPort = \"x\" (Settings > Communication)\n\nOpen the window named after "
                         "each value and save it there (or correct the value in the settings file) to store a value "
                         "the program takes."));
        QVERIFY(!openPortNow(link));
        QCOMPARE(int(env.messages->messages.size()), 3); // told once: only the port's own failure again
        for (const auto &m : env.messages->messages)
            QVERIFY(!m.text.contains("#13"));
    }

    // A device the user may not use: the message says so, and never advises joining root.
    void portWithoutPermission()
    {
        TestEnv env;
        const QString device = QStringLiteral("/dev/ttyS0");
        if (!QFile::exists(device) || ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0)
            QSKIP("needs a serial device this user may not use (not root)");
        settings::write("Ports", "7", device);
        settings::write("Comms", "ComPort", "7");
        settings::write("Comms", "Speed", "9600");
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(!openPortNow(link));
        const QString text = env.messages->messages.back().text;
        QVERIFY2(text.startsWith("Could not open port 7 (" + device + "):\nYou have no permission to use this device"),
                 qPrintable(text));
        QVERIFY(!text.contains("usermod -aG root"));
    }

    // The advice for a device the user may not use follows its mode bits: a group is named only
    // where it may read and write the device, never root; otherwise its owner; and the device
    // a link points to.
    void noPermissionAdvice_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<unsigned>("gid");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("advice");
        const QString join = QStringLiteral(":\nYou have no permission to use this device. Add your user to the group "
                                            "\"dialout\" (sudo usermod -aG dialout $USER), then log out and in again.");
        QTest::newRow("0660 dialout") << 020660u << 20u << "dialout" << "" << join;
        QTest::newRow("through a link") << 020660u << 20u << "dialout" << "/dev/ttyUSB0"
                                        << ", which is /dev/ttyUSB0" + join;
        const QString owner = QStringLiteral(":\nYou have no permission to use this device: only its owner \"root\" may "
                                             "(mode %1), and joining a group would not help.");
        QTest::newRow("0600 root") << 020600u << 0u << "root" << "" << owner.arg("crw-------");
        QTest::newRow("0660 group root") << 020660u << 0u << "root" << "" << owner.arg("crw-rw----");
        QTest::newRow("0640 group may only read") << 020640u << 14u << "uucp" << "" << owner.arg("crw-r-----");
    }
    void noPermissionAdvice()
    {
        QFETCH(unsigned, mode);
        QFETCH(unsigned, gid);
        QFETCH(QString, group);
        QFETCH(QString, target);
        QFETCH(QString, advice);
        TestEnv env;
        const QString text = ::noPermissionAdvice(portfault::noPermission(mode, gid, group, "root", target));
        QVERIFY2(text.startsWith(advice), qPrintable(text));
        QVERIFY(!text.contains("usermod -aG root"));
    }

    // A stream that pauses short of its read threshold: what is left in the device is read
    // once the line has gone quiet (the last frames before a pause are shown and logged);
    // a stream that does not read its tail leaves them there.
    void tailBeforeAPause()
    {
        TestEnv env;
        PtyLine line(1);
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(openOn(line, link));
        QByteArray got;
        link.receiveStates().setStateKind({kTailRead, kTailUnread}, EcuLink::StateKind::Streaming);
        link.receiveStates().readTailsIn({kTailRead});
        link.receiveStates().dispatcher().setHandler(kTailRead, [&](QByteArray &b) { got += b; });
        link.receiveStates().dispatcher().setHandler(kTailUnread, [&](QByteArray &b) { got += b; });
        link.sendData(0xF0, kTailRead, 40);
        line.reply(QByteArray(30, 0x11));
        QVERIFY(waitFor([&] { return got.size() == 30; }));
        // More after the pause: read the same way.
        line.reply(QByteArray(12, 0x22));
        QVERIFY(waitFor([&] { return got.size() == 42; }));

        got.clear();
        link.sendData(0xF0, kTailUnread, 40);
        line.reply(QByteArray(30, 0x33));
        QVERIFY(waitFor([&] { return link.port().bytesAvailable() == 30; }));
        line.reply(QByteArray(10, 0x33)); // the threshold
        QVERIFY(waitFor([&] { return got.size() == 40; }));
    }

    // A unit that takes the request but sends no frame: the stream is told as stalled, as one
    // that stops; the first frame clears it.
    void streamWithoutAFrame()
    {
        TestEnv env;
        PtyLine line(1);
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(openOn(line, link));
        link.receiveStates().setStateKind({kFrames}, EcuLink::StateKind::Streaming);
        link.receiveStates().dispatcher().setHandler(kFrames, [&](QByteArray &b) { link.streamFrame(b, 2); });
        link.sendData(0xF0, kFrames, 1);
        QVERIFY(link.streamWatch().watching());
        QVERIFY(waitFor([&] { return link.streamWatch().isStalled(); }));
        line.reply(QByteArray::fromHex("FF020102FF020102FF02"));
        QVERIFY(waitFor([&] { return !link.streamWatch().isStalled(); }));
    }

    // After the main window's close nothing goes out: no port opens again, and a unit-id scan
    // that was waiting to run sends no wake-up.
    // A stream started while the link rests (nobody reads it) is stopped before the port is
    // handed over: the next wake-up never goes into a running stream.
    void settleStopsAStreamNobodyReads()
    {
        TestEnv env;
        PtyLine line(1);
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(openOn(line, link));
        link.receiveStates().setStateKind({EcuLink::kStopped}, EcuLink::StateKind::Resting); // as the program has it
        link.exchange().handleBlock(QByteArray(1, char(0x2F))); // a unit answered on this line
        link.sendData(0xF0, EcuLink::kStopped, 10);
        QVERIFY(waitFor([&] { return line.sent() == QByteArray(1, char(0xF0)); }));
        bool settled = false;
        QTimer::singleShot(0, &link, [&] { link.exchange().settle(EcuLink::kNoLimit, [&](bool atRest) { settled = atRest; }); });
        QVERIFY(waitFor([&] { return line.sent().endsWith(char(0x30)); }));
        line.reply(QByteArray::fromHex("FF0A0102030405060708090A CF"));
        QVERIFY(waitFor([&] { return settled; }));
    }

    // The ignition question is the link's state while it is open: whoever asks meanwhile waits
    // for the same answer, and shut-down answers it no.
    void ignitionQuestionIsAState()
    {
        TestEnv env;
        settings::write("Comms", "UnitMayAwaitValue", "1"); // kept from an earlier start
        EcuLink link;
        int asked = 0;
        connect(&link, &EcuLink::ignitionQuestion, &link, [&] { ++asked; });
        QList<bool> answers;
        const auto note = [&](bool usable) { answers << usable; };
        link.confirmIgnitionCycle(note);
        link.confirmIgnitionCycle(note);
        QCOMPARE(asked, 1);
        QVERIFY(link.ignitionQuestionOpen());
        QVERIFY(answers.isEmpty());
        link.answerIgnitionQuestion(true);
        QCOMPARE(answers, (QList<bool>{true, true}));
        QVERIFY(!link.unitMayAwaitValue());
        link.confirmIgnitionCycle(note); // confirmed: nothing to ask
        QCOMPARE(asked, 1);
        QCOMPARE(answers.size(), 3);

        settings::write("Comms", "UnitMayAwaitValue", "1");
        link.confirmIgnitionCycle(note);
        QCOMPARE(asked, 2);
        link.shutDown();
        QVERIFY(!link.ignitionQuestionOpen());
        QCOMPARE(answers.back(), false);
        QVERIFY(link.unitMayAwaitValue());
    }

    void nothingAfterShutDown()
    {
        TestEnv env;
        PtyLine line(1);
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(openOn(line, link));
        link.shutDown();
        QVERIFY(!link.port().isOpen());
        const qsizetype before = line.sent().size();
        QVERIFY(!openPortNow(link));
        auto scan = std::make_shared<UnitIdScan>(link, nullptr);
        scan->run();
        // A scan or a wake-up that was waiting to run finds the port opened under it: still nothing.
        QVERIFY(link.openScanned(1, link.port().settings()).opened());
        QVERIFY(!link.exchange().writeWakeUp(0xFF, link.exchange().beginConnect()));
        link.sendData(0x30, EcuLink::kStopped, 1);
        QCOMPARE(line.sent().size(), before);
        QVERIFY(env.messages->messages.empty());
    }

    // Every command of the protocol against the simulated units, with its answer.
    void answerTable_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("answer");
        QTest::newRow("stop") << 0xEF << 0x30 << 0xCF;
        QTest::newRow("unit information") << 0xEF << 0xD0 << 0x2F;
        QTest::newRow("read register") << 0xEF << 0x5A << 0xA5;
        QTest::newRow("adjustable register") << 0xEF << 0x0A << 0xF5;
        QTest::newRow("read fault codes") << 0xEF << 0xD1 << 0x2E;
        QTest::newRow("clear fault codes") << 0xEF << 0xC1 << 0x3E;
        QTest::newRow("memory read C9") << 0xEF << 0xC9 << 0x36;
        QTest::newRow("HICAS data") << 0xE4 << 0x9F << 0x60;
        QTest::newRow("air-bag codes") << 0xDC << 0xD1 << 0x2E;
    }
    void answerTable()
    {
        QFETCH(int, unit);
        QFETCH(int, command);
        QFETCH(int, answer);
        TestEnv env;
        SimUnits sim;
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPort", "1");
        settings::write("Comms", "Speed", "9600");
        EcuLink link;
        showLinkNotices(link);
        Recorder rec(link);
        QVERIFY(openPortNow(link));
        QVERIFY(wakeUp(link, rec, std::uint8_t(unit)));
        rec.received.clear();
        // A command that takes arguments goes out only with the ones it will get.
        const std::vector<std::uint8_t> arguments(std::size_t(UnitExpectation::argumentCount(std::uint8_t(command), 0xC9)), 0x0C);
        link.sendData(std::uint8_t(command), kRecord, 1, arguments);
        QVERIFY2(waitFor([&] { return rec.received.contains(char(answer)); }),
                 qPrintable(rec.received.toHex(' ')));
    }

    // The tail of a stream arrives with 0xCF; the whole-block test still advances the chain.
    void staleTailAdvancesChain()
    {
        TestEnv env;
        SimUnits sim({"--stale"});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPort", "1");
        settings::write("Comms", "Speed", "9600");
        EcuLink link;
        showLinkNotices(link);
        Recorder rec(link);
        QVERIFY(openPortNow(link));
        QVERIFY(wakeUp(link, rec, 0xEF));
        link.sendData(0xD0, kRecord, 1);
        QVERIFY(waitFor([&] { return rec.received.contains(char(0x2F)); }));
        link.sendData(0xF0, kRecord, 48);
        QVERIFY(waitFor([&] { return rec.received.size() > 100; }));

        QByteArray stopBlock;
        bool advanced = false;
        link.receiveStates().dispatcher().setHandler(kStopAnswer, [&](QByteArray &block) {
            stopBlock += block;
            if (link.answerHeard(0xCF))
                link.sendData(0x5A, kNextEcho, 1, {0x0C});
        });
        link.receiveStates().dispatcher().setHandler(kNextEcho, [&](QByteArray &) { advanced = link.answerHeard(0xA5); });
        link.sendData(0x30, kStopAnswer, 1);
        QVERIFY(waitFor([&] { return advanced; }));
        QVERIFY2(stopBlock.indexOf(char(0xCF)) > 0, qPrintable(stopBlock.toHex(' ')));
    }

    // A stop of a stream whose unit finishes the frame in flight after it: the stop's answer
    // alone goes to its state once the line is quiet, nothing to the stopped state, and nothing
    // more comes from the unit. STOP pressed again meanwhile sends no second stop.
    void stopEndsAStaleStream_data()
    {
        QTest::addColumn<int>("presses");
        QTest::newRow("one STOP") << 1;
        QTest::newRow("STOP pressed three times") << 3;
    }
    void stopEndsAStaleStream()
    {
        QFETCH(int, presses);
        TestEnv env;
        const QString trace = env.folder() + "/units.trace";
        SimUnits sim({"--stale", "--trace", trace});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPort", "1");
        settings::write("Comms", "Speed", "9600");
        EcuLink link;
        showLinkNotices(link);
        Recorder rec(link);
        int stoppedBlocks = 0;
        link.receiveStates().dispatcher().setHandler(EcuLink::kStopped, [&](QByteArray &) { ++stoppedBlocks; });
        QByteArray answers;
        link.receiveStates().dispatcher().setHandler(kStopAnswer, [&](QByteArray &block) { answers += block; });
        QVERIFY(openPortNow(link));
        QVERIFY(wakeUp(link, rec, 0xEF));
        link.sendData(0xD0, kRecord, 1);
        QVERIFY(waitFor([&] { return rec.received.contains(char(0x2F)); }));
        link.sendData(0xF0, kRecord, 48);
        QVERIFY(waitFor([&] { return rec.received.size() > 60; }));
        for (int press = 0; press < presses; ++press)
            link.stopStream(kStopAnswer);
        QVERIFY(waitFor([&] { return !answers.isEmpty(); }));
        QCOMPARE(answers, QByteArray(1, char(0xCF)));
        QCOMPARE(link.state(), ReceiveState(kStopAnswer));
        QCOMPARE(stoppedBlocks, 0);
        testwait::pauseMs(100); // an absence: the unit has stopped
        QCOMPARE(link.port().bytesAvailable(), 0);
        QCOMPARE(answers, QByteArray(1, char(0xCF)));
        QVERIFY(waitFor([&] { return SimUnits::received(trace).endsWith(char(0x30)); }));
        QCOMPARE(SimUnits::received(trace).count(char(0x30)), 1);
    }

    // A handler says in its return whether its block held the answer it awaited: only then does
    // the wait for that answer end; otherwise the answer is told overdue.
    // A unit that answers a test's code with another byte (the HICAS simulated drive's 0x01
    // answered 0x5F) refused it, or took it and its echo came garbled: a code may be refused
    // whichever unit it is, so the unit rests or waits for the value. The only byte that may go
    // next is the user's value, which a resting unit ignores; never a stop that a waiting unit
    // would take for the value.
    void refusedTestCode()
    {
        TestEnv env;
        PtyLine line(1);
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(openOn(line, link));
        Recorder rec(link);
        link.sendData(0x0A, kRecord, 1, {0x01, 0x01});
        QVERIFY(waitFor([&] { return line.sent() == QByteArray(1, char(0x0A)); }));
        line.reply(QByteArray(1, char(0xF5)));
        QVERIFY(waitFor([&] { return rec.received.size() == 1; }));
        link.sendData(0x01, kRecord, 1);
        QVERIFY(waitFor([&] { return line.sent().size() == 2; }));
        line.reply(QByteArray(1, char(0x5F)));
        QVERIFY(waitFor([&] { return rec.received.size() == 2; }));
        QCOMPARE(int(link.exchange().expectation().waits()), int(UnitExpectation::Waits::Argument));
        QVERIFY(!link.exchange().expectation().certain());
        QCOMPARE(link.exchange().expectation().nextArgument(), std::optional<std::uint8_t>(0x01));
        QCOMPARE(int(link.exchange().expectation().judge(0x30)), int(UnitExpectation::Verdict::NotPlanned));
    }

    void answerHeardEndsTheWait_data()
    {
        QTest::addColumn<bool>("heard");
        QTest::newRow("heard") << true;
        QTest::newRow("not heard") << false;
    }
    void answerHeardEndsTheWait()
    {
        QFETCH(bool, heard);
        TestEnv env;
        PtyLine line(1);
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(openOn(line, link));
        int blocks = 0;
        link.receiveStates().dispatcher().setHandler(kAwaited, [&](QByteArray &) {
            ++blocks;
            return EcuLink::heard(heard && link.answerHeard(0x2F));
        });
        QList<bool> overdue;
        connect(&link, &EcuLink::answerOverdue, &link, [&](bool on) { overdue << on; });
        link.sendData(0xD0, kAwaited, 1);
        QVERIFY(waitFor([&] { return line.sent() == QByteArray(1, char(0xD0)); }));
        line.reply(QByteArray(1, char(0x2F)));
        QVERIFY(waitFor([&] { return blocks == 1; }));
        if (heard) {
            testwait::pauseMs(EcuLink::kAnswerOverdueMs + 500); // an absence: an overdue answer would be told by now
            QVERIFY(overdue.isEmpty());
        } else {
            QVERIFY(waitFor([&] { return !overdue.isEmpty(); }, 2 * EcuLink::kAnswerOverdueMs + 2000));
            QCOMPARE(overdue, QList<bool>{true});
        }
    }

    // A handler that fails ends its block there: the program's own failure silently, any other
    // failure with a line in the debug output.
    void handlerFailures()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        link.receiveStates().dispatcher().setHandler(kRunFailure, [](QByteArray &) { throw RunFailure{}; });
        link.receiveStates().dispatcher().setHandler(kOtherFailure, [](QByteArray &) { throw std::runtime_error("bad value"); });
        QTest::failOnWarning(QRegularExpression(QStringLiteral("handler of receive state ")
                                                + QString::fromLatin1(ReceiveState(kRunFailure).name())));
        link.setState(kRunFailure);
        link.exchange().handleBlock(QByteArray(1, char(0x2F)));
        const QByteArray failed = "EcuLink: the handler of receive state " + ReceiveState(kOtherFailure).name() + " failed: bad value";
        QTest::ignoreMessage(QtWarningMsg, failed.constData());
        link.setState(kOtherFailure);
        link.exchange().handleBlock(QByteArray(1, char(0x2F)));
        QCOMPARE(link.state(), ReceiveState(kOtherFailure));
    }

    // A handler that lets events run (a modal message) is not run again inside itself;
    // what arrives meanwhile is handed over once it has returned.
    void handlerNotReentered()
    {
        TestEnv env;
        SimUnits sim;
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPort", "1");
        settings::write("Comms", "Speed", "9600");
        EcuLink link;
        showLinkNotices(link);
        Recorder rec(link);
        QVERIFY(openPortNow(link));
        QVERIFY(wakeUp(link, rec, 0xEF));
        link.sendData(0xD0, kRecord, 1);
        QVERIFY(waitFor([&] { return rec.received.contains(char(0x2F)); }));

        int depth = 0, deepest = 0, calls = 0;
        qsizetype bytes = 0;
        link.receiveStates().dispatcher().setHandler(kStream, [&](QByteArray &block) {
            ++calls;
            bytes += block.size();
            deepest = std::max(deepest, ++depth);
            if (calls == 1)
                testwait::pauseMs(200); // frames keep arriving meanwhile
            --depth;
        });
        link.sendData(0xF0, kStream, 48);
        QVERIFY(waitFor([&] { return calls >= 3; }));
        QCOMPARE(deepest, 1);
        QVERIFY(bytes >= 3 * 48);
        QVERIFY(closePortNow(link));
    }

    void debugRecords()
    {
        TestEnv env;
        SimUnits sim;
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPort", "1");
        settings::write("Comms", "Speed", "9600");
        settings::write("Comms", "Debug", "1");
        const QString folder = env.folder() + "/Dazide Torvane I";
        QVERIFY(QDir().mkpath(folder));
        // A name already taken this minute is never written into.
        const QString taken = folder + "/" + DebugLog::baseName(QDateTime::currentDateTime()) + ".log";
        {
            QFile f(taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }

        EcuLink link;
        showLinkNotices(link);
        link.linkPort().setDebugFolder(folder);
        QByteArray handled, records;
        link.receiveStates().dispatcher().setHandler(kRecord, [&](QByteArray &block) {
            handled += block;
            records += "Rx" + block;
        });
        link.receiveStates().dispatcher().setHandler(kFailing, [](QByteArray &) { throw RunFailure{}; });
        QVERIFY(openPortNow(link));
        QVERIFY(link.linkPort().debugLog().isOpen());
        QVERIFY(link.linkPort().debugLog().fileName() != taken);
        QVERIFY(openPortNow(link)); // a second opening opens no second file
        const QString logName = link.linkPort().debugLog().fileName();

        link.setState(kRecord);
        link.linkPort().setReadThreshold(1);
        for (std::uint8_t byte : {0xFF, 0xFF, 0xEF}) {
            link.exchange().write(byte);
            testwait::pauseMs(20);
        }
        link.exchange().awaitAnswer();
        QVERIFY(waitFor([&] { return handled.contains(char(0x10)); }));
        link.sendData(0x30, kFailing, 1); // a failing handler leaves no record
        testwait::pauseMs(100);
        link.sendData(0x30, kNoHandler, 1); // a state without handler: consumed and recorded
        testwait::pauseMs(100);
        link.recordRequestList({0x00, 0x01, 0x14});
        link.linkPort().debugLog().close();

        QFile old(taken);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QFile log(logName);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray expected = records + QByteArray("Rx\xCF", 3) + QByteArray("Sx\x00\x01\x14", 5);
        QCOMPARE(log.readAll().toHex(' '), expected.toHex(' '));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    }
};

QTEST_GUILESS_MAIN(EcuLinkTest)
#include "tst_ecu_link.moc"
