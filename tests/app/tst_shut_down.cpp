#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/MemoryReadStates.h"
#include "tools/ui/RomReadWindow.h"
#include "settings/ui/CommSettingsDialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTest>
#include <algorithm>

// Closing the main window in every state of the connect's probe and of a ROM read, with
// the answer that ends the state late: the exchange ends as a window's close ends it (an
// awaited register or address is sent, never a 0x30 in its place), the unit is stopped,
// then the port closes.

namespace {

// After each command the unit waits for these many argument bytes.
int argumentsAfter(char command)
{
    switch (quint8(command)) {
    case 0x5A: // register
    case 0x0A: // adjustable register
        return 1;
    case 0xC9: // address high and low byte
        return 2;
    default:
        return 0;
    }
}

// Whether the trace's last received byte is a stop that the unit answered with 0xCF.
bool endsWithAnsweredStop(const QString &trace)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool stopSeen = false;
    bool answered = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QByteArray line = raw.simplified();
        if (line.contains(" RX ")) {
            stopSeen = line.endsWith(" RX 30");
            answered = false;
        } else if (stopSeen && line.endsWith(" TX CF")) {
            answered = true;
        }
    }
    return stopSeen && answered;
}

// The program on the simulated units, started on their port (no port search).
void prepareProgram()
{
    registerFeatureWindows();
    settings::write("Comms", "ComPortAuto", "0");
}

// The main window shown and its engine connected: true once the engine is identified.
bool showConnected(MainWindow &window)
{
    window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
    window.show();
    window.connectEngine();
    return waitFor([&] { return window.ecuNo() == "3F010"; });
}

} // namespace

class ShutDownTest : public QObject {
    Q_OBJECT
private slots:
    void midExchange_data()
    {
        QTest::addColumn<bool>("realLine");
        QTest::addColumn<bool>("romRead");
        QTest::addColumn<QString>("late"); // the answer kept back, "@HH": every answer to byte HH
        QTest::addColumn<ReceiveState>("state");
        const auto row = [](const char *name, bool real, bool rom, const char *late, ReceiveState state) {
            QTest::newRow(QByteArray(real ? "real line, " : "clean line, ").append(name).constData())
                << real << rom << QString::fromLatin1(late) << state;
        };
        for (bool real : {false, true}) {
            row("catalogue: 0x5A's echo", real, false, "@5A", ConnectStates::kProbeRecordCommand);
            row("switches: 0x5A's echo", real, false, "@5A", ConnectStates::kProbeSwitchCommand);
            row("adjustable: 0x0A's echo", real, false, "@0A", ConnectStates::kProbeAdjustCommand);
            row("ROM read: 0xC9's echo", real, true, "@C9", memread::kRomFastStart);
            row("ROM read: high byte's echo", real, true, "@10", memread::kRomFastHigh);
        }
        row("catalogue: register's echo", false, false, "@00", ConnectStates::kProbeRecordEcho);
        row("catalogue: stop answer", false, false, "@30", ConnectStates::kProbeRecordStop);
        row("switches: register's echo", false, false, "@13", ConnectStates::kProbeSwitchEcho);
        row("switches: stop answer", false, false, "@30", ConnectStates::kProbeSwitchStop);
        row("adjustable: register's echo", false, false, "@80", ConnectStates::kProbeAdjustEcho);
        row("adjustable: stop answer", false, false, "@30", ConnectStates::kProbeAdjustStop);
        row("ROM read: low byte's echo", false, true, "@03", memread::kRomFastLow);
        row("ROM read: stop answer", false, true, "@30", memread::kRomFastNext);
    }
    void midExchange()
    {
        QFETCH(bool, realLine);
        QFETCH(bool, romRead);
        QFETCH(QString, late);
        QFETCH(ReceiveState, state);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(realLine ? SimLine::real() : SimLine{},
                     {"--ecu-part", "3F010", "--registers", "00-3A", "--strict-value", "--late-ms", "300", "--trace",
                      trace});
        QVERIFY(sim.ready());
        prepareProgram();
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        // The close comes as soon as the link is in the state (the connect's probe runs
        // inside the wake-up's waits, so the watch starts before it).
        // The answer is kept back long enough for a busy machine's event loop to come round, and
        // each step of a chain (its progress) looks at once, not only the timer.
        bool closed = false;
        QTimer closer;
        closer.setInterval(1);
        const auto closeInState = [&] {
            if (closed || !closer.isActive() || window.link().state() != state)
                return;
            closer.stop();
            window.close(); // the unit's stop starts; the window goes once it has ended
            closed = true;
        };
        connect(&closer, &QTimer::timeout, &window, closeInState);
        connect(&window.link(), &EcuLink::progressChanged, &window, closeInState, Qt::QueuedConnection);
        if (romRead) {
            window.connectEngine();
            QVERIFY(waitFor([&] { return window.ecuNo() == "3F010"; }));
            window.controls().button(Button::RomData)->click();
            QVERIFY(waitFor([&] { return feature::find(memread::kRomDataWindow) != nullptr; }));
            auto *rom = qobject_cast<RomReadWindow *>(feature::find(memread::kRomDataWindow));
            QVERIFY(rom);
            rom->txtPath()->setText(env.folder() + "/rom.bin");
            rom->txtStart()->setText("1000");
            rom->txtEnd()->setText("100F"); // no 0x30 among the address bytes
            QVERIFY(sim.command("late " + late));
            closer.start();
            rom->startRead();
        } else {
            QVERIFY(sim.command("late " + late));
            closer.start();
            window.connectEngine();
        }
        QVERIFY2(waitFor([&] { return closed && !window.isVisible(); }),
                 qPrintable(QStringLiteral("state %1").arg(QLatin1String(window.link().state().name()))));
        QVERIFY(!window.link().port().isOpen());

        // Command by command: the arguments after 0x5A, 0x0A and 0xC9 are never a stop byte.
        const QByteArray received = SimUnits::received(trace);
        for (qsizetype i = 0; i < received.size(); i += 1 + argumentsAfter(received[i]))
            for (int k = 1; k <= argumentsAfter(received[i]) && i + k < received.size(); ++k)
                QVERIFY2(received[i + k] != char(0x30),
                         qPrintable(QStringLiteral("0x30 as argument %1 of %2 at byte %3: ")
                                        .arg(k)
                                        .arg(quint8(received[i]), 2, 16, QLatin1Char('0'))
                                        .arg(i)
                                    + received.mid(std::max<qsizetype>(0, i - 8), 16).toHex(' ')));
        QVERIFY2(endsWithAnsweredStop(trace), received.right(16).toHex(' ').constData());
    }

    // Closing the program with a unit that no longer answers: while the unit is being
    // stopped the window says so and takes no click; nothing opens from it.
    void closeWithASilentUnit()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        prepareProgram();
        MainWindow window;
        QVERIFY(showConnected(window));
        QPushButton *activeTest = window.controls().button(Button::ActiveTest);
        QVERIFY(activeTest->isEnabled());
        QVERIFY(sim.command("silent on"));
        bool sawWait = false, clickTaken = true;
        QTimer during;
        during.setInterval(1);
        connect(&during, &QTimer::timeout, &window, [&] {
            if (window.statusBar()->currentMessage().isEmpty())
                return;
            during.stop();
            sawWait = window.statusBar()->currentMessage() ==
                          "Stopping the unit before closing. A unit that does not answer takes a few seconds." &&
                      !window.isEnabled();
            QTest::mouseClick(activeTest, Qt::LeftButton);
            activeTest->click();
            clickTaken = feature::find(QStringLiteral("ActiveTestWindow")) != nullptr;
        });
        during.start();
        window.close();
        QVERIFY(waitFor([&] { return !window.isVisible(); }, 5000));
        QVERIFY(sawWait);
        QVERIFY(!clickTaken);
        QVERIFY(feature::find(QStringLiteral("ActiveTestWindow")) == nullptr);
        QVERIFY(!window.link().port().isOpen());
    }

    // The close stops the unit without holding the program: the window stays while the stop
    // runs (events, timers and a second close all come meanwhile; that close starts nothing),
    // the unit answers the stop, then the window goes.
    void closeStopsTheUnitOnTheEventLoop()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace});
        QVERIFY(sim.ready());
        prepareProgram();
        MainWindow window;
        QVERIFY(showConnected(window));
        bool firedWhileStopping = false;
        QTimer::singleShot(0, &window, [&] { firedWhileStopping = window.isVisible() && window.link().handingOver(); });
        window.close();
        QVERIFY(window.isVisible());
        QVERIFY(window.link().handingOver());
        window.close(); // while the unit is stopped: nothing new
        QVERIFY(waitFor([&] { return !window.isVisible(); }));
        QVERIFY(firedWhileStopping);
        QVERIFY(!window.link().port().isOpen());
        QVERIFY2(endsWithAnsweredStop(trace), SimUnits::received(trace).right(16).toHex(' ').constData());
        // One stop after the idle stream's start: the second close sent nothing.
        const QByteArray received = SimUnits::received(trace);
        QCOMPARE(received.mid(received.lastIndexOf(char(0xF0)) + 1), QByteArray(1, char(0x30)));
    }

    // Find ECU pressed while the stream's stop is awaited, then the program's close: the close
    // owns the link, and no scanner opens on the closing program.
    void closeWhileFindEcuWaits()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        prepareProgram();
        MainWindow window;
        QVERIFY(showConnected(window));
        auto *dialog = qobject_cast<CommSettingsDialog *>(feature::show(QStringLiteral("CommSettingsDialog"), &window));
        QVERIFY(dialog);
        QVERIFY(sim.command("silent on"));
        dialog->findChild<QPushButton *>(QStringLiteral("btnECUfind"))->click();
        QVERIFY(window.link().handingOver());
        window.close();
        QVERIFY(waitFor([&] { return !window.isVisible(); }, 5000));
        QVERIFY(!window.link().port().isOpen());
        QVERIFY(!dialog->finder());
    }
};

QTEST_MAIN(ShutDownTest)
#include "tst_shut_down.moc"
