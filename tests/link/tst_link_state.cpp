#include "platform/SettingsStore.h"
#include "support/LineRig.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

// The link's one state through the events that move it, without a unit: who holds the link
// (the windows, Connect, the wait for Connect, a handover, the close) and what the line does
// under it. Where a row opens the port, it is a pseudo-terminal on which nobody answers: the
// unit's blocks are events handed to the link, and the test reads every byte the link wrote.
// Nothing waits for a timer, so every row ends where its last event left the link.

namespace {

using State = LinkExchange::State;

enum class TestStep { kChain };
constexpr const char *receiveChainName(TestStep) { return "state test"; }
using enum TestStep;

QByteArray hex(const QString &text) { return QByteArray::fromHex(text.toLatin1()); }

// The tickets Connect presses got, in order: a wake-up writes with the last one, "first's"
// with the first.
std::vector<ConnectTicket> g_tickets;

// Plays one event on the link; its port stays closed until "open".
void play(LineRig &rig, const QString &event)
{
    EcuLink &link = rig.link;
    const QString verb = event.section(' ', 0, 0);
    const QByteArray bytes = hex(event.section(' ', 1));
    const ConnectTicket ticket = g_tickets.empty() ? 0 : g_tickets.back();
    if (event == "connect")
        g_tickets.push_back(link.exchange().beginConnect());
    else if (event == "open")
        QVERIFY(rig.open());
    else if (event == "wake-up")
        link.exchange().wakeUpStarted();
    else if (event == "answered") {
        // A block from the unit: it answered on this line.
        link.setState(EcuLink::kStopped);
        link.exchange().handleBlock(QByteArray(1, char(0x10)));
    } else if (event == "answers thrown away") {
        // A HICAS wake-up's answers reach the device and are thrown away unread.
        rig.line.reply(hex("EF"));
        QElapsedTimer waited;
        waited.start();
        while (link.port().bytesAvailable() <= 0 && waited.elapsed() < testwait::limitMs())
            QThread::msleep(2);
        link.discardWakeUpAnswers();
    } else if (verb == "wake-up-bytes" || verb == "first's") {
        const QByteArray written = verb == "first's" ? hex(event.section(' ', 2)) : bytes;
        for (char byte : written)
            link.exchange().writeWakeUp(std::uint8_t(byte), verb == "first's" ? g_tickets.front() : ticket);
    } else if (event == "stream")
        link.exchange().startStream(ticket);
    else if (event == "line lost")
        link.exchange().lineLost();
    else if (verb == "chain") {
        // A window's request: its command and the arguments it plans.
        link.sendData(std::uint8_t(bytes.front()), kChain, 1,
                      std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end()));
    } else if (verb == "next")
        link.sendData(std::uint8_t(bytes.front()), kChain, 1); // the chain's next byte
    else if (verb == "block")
        link.exchange().handleBlock(bytes);
    else if (event == "end")
        link.endChain(); // the window's STOP
    else if (event == "stop")
        link.stopStream(EcuLink::kStopped); // a window's STOP of its stream
    else if (event == "stop again")
        link.exchange().askStopAgain();
    else if (event == "connect done")
        link.exchange().connectDone();
    else if (event == "scan done")
        link.exchange().scanDone();
    else if (event == "ignition due") {
        // An earlier start left a unit that may wait for a value; the question is asked.
        settings::write("Comms", "UnitMayAwaitValue", "1");
        link.confirmIgnitionCycle([](bool) {});
    } else if (event == "ignition ok")
        link.answerIgnitionQuestion(true);
    else if (event == "close port")
        link.closePort();
    else if (event == "close")
        link.shutDown();
    else
        qFatal("unknown event %s", qPrintable(event));
}

} // namespace

class LinkStateTest : public QObject {
    Q_OBJECT
private slots:
    void transitions_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("connectEnded"); // how often Connect told that it handed the link back
        QTest::addColumn<bool>("windowsRefused");
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<QString>("out");   // every byte on the line
        QTest::addColumn<int>("answer");    // the answer the last block brought, -1: none
        const auto row = [](const char *name, QStringList events, State state, int ended, bool refused,
                            bool connecting, const char *out = "", int answer = -1) {
            QTest::newRow(name) << events << int(state) << ended << refused << connecting << QString(out) << answer;
        };
        // Idle: the windows hold the link.
        row("at rest", {}, State::Idle, 0, false, false);
        row("a window's request", {"open", "answered", "chain 5A 0C"}, State::Idle, 0, false, false, "5A");
        row("Connect pressed after the close", {"close", "connect"}, State::ShutDown, 0, true, false);

        // Connect: its wake-up, its unit's probe; it hands the link back once.
        row("Connect's wake-up", {"connect", "wake-up"}, State::ConnectWakeUp, 0, true, true);
        row("Connect's unit answered", {"connect", "wake-up", "answered"}, State::ConnectProbe, 0, true, true);
        row("Connect's unit identified", {"connect", "wake-up", "answered", "connect done"}, State::Idle, 1, false,
            false);
        row("a window's request during Connect", {"connect", "open", "wake-up", "answered", "chain 5A 0C"},
            State::ConnectProbe, 0, true, true);
        row("a second Connect is the same Connect", {"connect", "wake-up", "connect", "connect done"}, State::Idle, 1,
            false, false);
        row("a completion after Connect ended", {"connect", "connect done", "connect done"}, State::Idle, 1, false,
            false);
        // Find ECU during Connect: its close of the port cuts the wake-up short, whose refused
        // byte hands the link back; the link is never left to nobody.
        row("Find ECU during Connect's wake-up",
            {"connect", "open", "wake-up", "wake-up-bytes FFFF", "close port", "wake-up-bytes E4", "connect done"},
            State::Idle, 1, false, false, "FFFF");

        // A wake-up cut by the port's close: the 0xFF bytes before it begin none on the port
        // opened again, so a unit id that is a command byte does not go out after one 0xFF.
        row("a wake-up across the port's close and opening",
            {"connect", "open", "wake-up-bytes FFFF", "close port", "open", "wake-up-bytes FFC9"}, State::ConnectWakeUp,
            0, true, true, "FFFFFF");

        // The line lost under a wake-up hands the link back: that wake-up sends nothing more,
        // though the next Connect has opened the port again.
        row("a wake-up after the lost line handed the link on",
            {"connect", "open", "wake-up", "wake-up-bytes FFFF", "line lost", "connect", "first's wake-up-bytes E4",
             "wake-up-bytes FFFF"},
            State::ConnectWakeUp, 1, true, true, "FFFFFFFF");
        row("a wake-up after the lost line, nobody holding Connect",
            {"connect", "open", "wake-up", "wake-up-bytes FF", "line lost", "wake-up-bytes FFE4", "stream"},
            State::Idle, 1, false, false, "FF");
        row("a second Connect or scan gets no ticket of its own",
            {"connect", "open", "wake-up", "connect", "wake-up-bytes FF", "first's wake-up-bytes FF"},
            State::ConnectWakeUp, 0, true, true, "FF");

        // Waiting for Connect: every unit sleeps.
        row("the unit-id scan's end", {"connect", "wake-up", "connect done", "scan done"}, State::AwaitingConnect, 1,
            true, false);
        row("Connect after the scan", {"scan done", "connect"}, State::ConnectWakeUp, 0, true, true);
        row("Connect after the scan, ended before its wake-up", {"scan done", "connect", "connect done"},
            State::AwaitingConnect, 1, true, false);
        row("Connect after the scan, ended after its wake-up", {"scan done", "connect", "wake-up", "connect done"},
            State::Idle, 1, false, false);

        // Awaiting the ignition answer: nothing goes out.
        row("the ignition question", {"ignition due"}, State::AwaitingIgnition, 0, true, false);
        row("the ignition cycle confirmed", {"ignition due", "ignition ok"}, State::AwaitingConnect, 0, true, false);
        row("the ignition cycle confirmed on the way to a wake-up", {"connect", "ignition due", "ignition ok"},
            State::ConnectWakeUp, 0, true, true);
        row("a window's request before the ignition answer", {"open", "ignition due", "chain 5A 0C"},
            State::AwaitingIgnition, 0, true, false);

        // Handing over: a port's close ends the window's exchange first; a press meanwhile waits.
        row("a port's close during an exchange", {"open", "answered", "chain 5A 0C", "close port"},
            State::HandingOver, 0, true, false, "5A");
        row("the exchange completes under the handover",
            {"open", "answered", "chain 5A 0C", "close port", "block A5"}, State::HandingOver, 0, true, false, "5A0C");
        // The comms dialog closed while Find ECU waits for the exchange's end: the engine's
        // Connect pressed then holds the link once the end is over.
        row("Connect pressed during the handover", {"open", "answered", "chain 5A 0C", "close port", "connect"},
            State::HandingOver, 0, true, true, "5A");
        row("a window's request during the handover",
            {"open", "answered", "chain 5A 0C", "close port", "chain D0"}, State::HandingOver, 0, true, false, "5A");
        row("a port's close with nobody awake", {"open", "chain 5A 0C", "close port"}, State::Idle, 0, false, false,
            "5A");

        // The close: it takes the link from anyone, stops what runs, then nothing goes out.
        row("the close during Connect's wake-up", {"connect", "wake-up", "close"}, State::ShutDown, 1, true, false);
        row("Connect's completion after the close", {"connect", "close", "connect done"}, State::ShutDown, 1, true,
            false);
        row("the close during the ignition question", {"ignition due", "close"}, State::ShutDown, 0, true, false);
        row("the close during a handover", {"open", "answered", "chain 5A 0C", "close port", "connect", "close"},
            State::ShuttingDown, 1, true, false, "5A");
        // A HICAS unit whose wake-up answers were thrown away is awake: the close stops its stream.
        row("the close right after the HICAS stream request",
            {"connect", "open", "wake-up", "wake-up-bytes FFFFE4D0", "answers thrown away", "stream", "close"},
            State::ShuttingDown, 1, true, false, "FFFFE4D0F030");
        // A wake-up's completion after the close asks for no stream.
        row("the HICAS stream request after the close",
            {"connect", "open", "wake-up", "wake-up-bytes FFFFE4D0", "answers thrown away", "stream", "close",
             "stream"},
            State::ShuttingDown, 1, true, false, "FFFFE4D0F030");
        row("a window's request after the close", {"open", "answered", "close", "chain 5A 0C"}, State::ShuttingDown,
            0, true, false, "30");

        // Where an answer stands: the one rule of the expectation, for the chains too.
        row("an answer stands first after the write", {"open", "answered", "chain 5A 0C", "block 00A5"}, State::Idle,
            0, false, false, "5A", 0x00);
        row("a doubled code echo is no answer to the value",
            {"open", "answered", "chain 0A8240", "block F5", "next 82", "block 82", "next 40", "block 82"},
            State::Idle, 0, false, false, "0A8240");
        // A HICAS unit may refuse a test's code, or its echo may come garbled: after another answer
        // the unit rests or waits for the value. The window's end then sends neither a stop (taken
        // for the value) nor the value (a command byte here, to a unit at rest): the user is asked
        // for an ignition cycle.
        row("a refused HICAS test code",
            {"open", "answered", "chain 0A1BD0", "block F5", "next 1B", "block 5F", "end"}, State::AwaitingIgnition,
            0, true, false, "0A1B", 0x5F);
        // A stop of the register probe lost on its way: one more 0x30 is safe there.
        row("a lost stop asked again",
            {"open", "answered", "chain 5A0C", "block A5", "next 0C", "block 0C", "next 30", "stop again"},
            State::Idle, 0, false, false, "5A0C3030");
        // A stop asked during a stop or an end goes on with the one under way: no second stop
        // byte at once (a second start would lose the frame grid), nothing cut short.
        row("STOP pressed twice", {"open", "answered", "stop", "stop"}, State::Stopping, 0, false, false, "30");
        row("STOP during an exchange's end",
            {"open", "answered", "chain 5A0C", "block A5", "end", "stop"}, State::Ending, 0, false, false, "5A0C");
        // A stream's STOP while another window's exchange still owes the unit its arguments: the
        // link completes the exchange with what it planned (here a code equal to the stop byte),
        // then stops; never a stop byte that the unit takes for an argument.
        row("STOP while an exchange owes its arguments",
            {"open", "answered", "chain 0A3040", "block F5", "stop"}, State::Ending, 0, false, false, "0A30");
    }
    void transitions()
    {
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QFETCH(int, connectEnded);
        QFETCH(bool, windowsRefused);
        QFETCH(bool, connecting);
        QFETCH(QString, out);
        QFETCH(int, answer);
        LineRig rig;
        QVERIFY(rig.line.ready());
        g_tickets.clear();
        int ended = 0;
        connect(&rig.link, &EcuLink::connectEnded, this, [&] { ++ended; });
        for (const QString &event : events) {
            play(rig, event);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(int(rig.link.exchange().state()), state);
        QCOMPARE(ended, connectEnded);
        QCOMPARE(rig.link.handingOver() || rig.link.awaitingConnect() || rig.link.unitMayAwaitValue()
                     || rig.link.shuttingDown(),
                 windowsRefused);
        QCOMPARE(rig.link.connectUnderWay(), connecting);
        QCOMPARE(rig.line.sentSoFar().toHex().toUpper(), out.toLatin1());
        QCOMPARE(rig.link.answerInBlock(), answer < 0 ? std::nullopt : std::optional<std::uint8_t>(answer));
    }

    // A window that stops its stream without knowing its grid: the link stops on the grid its
    // stream reader follows. A frame's data byte 0xCF before the line pauses is then no answer
    // (the stop is asked once more where the line stays quiet), and the answer where a header
    // would stand is taken at once.
    void stopOnTheStreamReadersGrid_data()
    {
        QTest::addColumn<QString>("after");  // the unit's bytes after the stop went out
        QTest::addColumn<bool>("answered"); // the stop's answer is handed on
        QTest::addColumn<QString>("out");
        QTest::newRow("a data byte 0xCF before a pause") << "10CF" << false << "F03030";
        QTest::newRow("the answer after the frame in flight") << "10CF20CF" << true << "F030";
    }
    void stopOnTheStreamReadersGrid()
    {
        QFETCH(QString, after);
        QFETCH(bool, answered);
        QFETCH(QString, out);
        LineRig rig;
        QVERIFY(rig.open());
        EcuLink &link = rig.link;
        play(rig, "answered");
        link.receiveStates().setStateKind({kChain}, ReceiveStates::StateKind::Streaming);
        link.receiveStates().dispatcher().setHandler(kChain, [&](QByteArray &block) { link.streamFrame(block); });
        int answers = 0;
        link.receiveStates().dispatcher().setHandler(EcuLink::kStopped, [&](QByteArray &block) {
            answers += block == QByteArray(1, char(0xCF)) ? 1 : 100;
        });
        link.sendData(0xF0, kChain, 1);
        // Three frames of three data bytes (0xCF among them), and the next one's header.
        link.exchange().handleBlock(hex("FF0310CF20FF0310CF20FF0310CF20FF03"));
        link.stopStream(EcuLink::kStopped);
        link.exchange().handleBlock(hex(after));
        QVERIFY(waitFor([&] { return answers > 0 || rig.line.sentSoFar().size() > 2; }));
        testwait::pauseMs(100); // an absence: nothing else comes of it
        QCOMPARE(answers, answered ? 1 : 0);
        QCOMPARE(rig.line.sentSoFar().toHex().toUpper(), out.toLatin1());
    }
};

QTEST_GUILESS_MAIN(LinkStateTest)
#include "tst_link_state.moc"
