#include "platform/SettingsStore.h"
#include "support/LinkRig.h"
#include "support/TestEnv.h"

#include <QTest>

// The link's one state through the events that move it, without a line: who holds the link
// (the windows, Connect, the wait for Connect, the close) and what runs under it.

namespace {

using State = LinkExchange::State;

// Plays one event on the link (its port stays closed).
void play(LinkRig &rig, const QString &event)
{
    EcuLink &link = rig.link;
    if (event == "connect")
        link.exchange().beginConnect();
    else if (event == "wake-up")
        link.exchange().wakeUpStarted();
    else if (event == "answered") {
        // A block from the unit: it answered on this line.
        link.setState(EcuLink::kStopped);
        link.exchange().handleBlock(QByteArray(1, char(0x10)));
    } else if (event == "connect done")
        link.exchange().connectDone();
    else if (event == "scan done")
        link.exchange().scanDone();
    else if (event == "ignition due") {
        // An earlier start left a unit that may wait for a value; the question is asked.
        settings::write("Comms", "UnitMayAwaitValue", "1");
        link.confirmIgnitionCycle([](bool) {});
    } else if (event == "ignition ok")
        link.answerIgnitionQuestion(true);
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
        const auto row = [](const char *name, QStringList events, State state, int ended, bool refused) {
            QTest::newRow(name) << events << int(state) << ended << refused;
        };
        row("at rest", {}, State::Idle, 0, false);
        row("Connect's wake-up", {"connect", "wake-up"}, State::ConnectWakeUp, 0, true);
        row("Connect's unit answered", {"connect", "wake-up", "answered"}, State::ConnectProbe, 0, true);
        row("Connect's unit identified", {"connect", "wake-up", "answered", "connect done"}, State::Idle, 1, false);
        // Find ECU during Connect: a wake-up cut short hands the link back, never left to nobody.
        row("a wake-up cut short", {"connect", "wake-up", "connect done"}, State::Idle, 1, false);
        row("a second Connect is the same Connect", {"connect", "wake-up", "connect", "connect done"}, State::Idle, 1,
            false);
        row("a completion after Connect ended", {"connect", "connect done", "connect done"}, State::Idle, 1, false);
        row("the unit-id scan's end", {"connect", "wake-up", "connect done", "scan done"}, State::AwaitingConnect, 1,
            true);
        row("Connect after the scan", {"scan done", "connect"}, State::ConnectWakeUp, 0, true);
        row("Connect after the scan, ended before its wake-up", {"scan done", "connect", "connect done"},
            State::AwaitingConnect, 1, true);
        row("Connect after the scan, ended after its wake-up", {"scan done", "connect", "wake-up", "connect done"},
            State::Idle, 1, false);
        row("the ignition question", {"ignition due"}, State::AwaitingIgnition, 0, true);
        row("the ignition cycle confirmed", {"ignition due", "ignition ok"}, State::AwaitingConnect, 0, true);
        row("the ignition cycle confirmed on the way to a wake-up", {"connect", "ignition due", "ignition ok"},
            State::ConnectWakeUp, 0, true);
        // The close takes the link from Connect; nothing Connect does afterwards takes it back.
        row("the close during Connect's wake-up", {"connect", "wake-up", "close"}, State::ShutDown, 1, true);
        row("Connect's completion after the close", {"connect", "close", "connect done"}, State::ShutDown, 1, true);
        row("Connect pressed after the close", {"close", "connect"}, State::ShutDown, 0, true);
        row("the close during the ignition question", {"ignition due", "close"}, State::ShutDown, 0, true);
    }
    void transitions()
    {
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QFETCH(int, connectEnded);
        QFETCH(bool, windowsRefused);
        TestEnv env;
        LinkRig rig;
        int ended = 0;
        connect(&rig.link, &EcuLink::connectEnded, this, [&] { ++ended; });
        for (const QString &event : events)
            play(rig, event);
        QCOMPARE(int(rig.link.exchange().state()), state);
        QCOMPARE(ended, connectEnded);
        QCOMPARE(rig.link.handingOver() || rig.link.awaitingConnect() || rig.link.unitMayAwaitValue()
                     || rig.link.shuttingDown(),
                 windowsRefused);
    }
};

QTEST_GUILESS_MAIN(LinkStateTest)
#include "tst_link_state.moc"
