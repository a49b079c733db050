#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "display/LiveDataStates.h"
#include "link/ConnectStates.h"
#include "link/StreamRequest.h"
#include "link/StreamRestart.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "support/FixedSaveAnswer.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/TestShard.h"
#include "support/WaitFor.h"
#include "units/HicasAirBagChains.h"

#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

// Starting a stream afresh, against the simulated units: a restart is bounded and told, and it
// belongs to the window whose stream it restarts.
namespace {

// The main window on the simulated units, the engine or HICAS connected.
struct Connected {
    SimUnits sim;
    MainWindow main;
    Connected(const QStringList &args) : sim(SimLine::real(), QStringList{"--ecu-part", "3F010", "--hicas-part", "4N100", "--registers", "00-3A"} + args) {}
    bool connect(bool hicas)
    {
        if (!sim.ready())
            return false;
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        if (hicas) {
            main.connectHicas();
            return waitFor([&] { return main.buttonEnabled(Button::DataDisplayHICAS); }, 8000);
        }
        main.connectEngine();
        return waitFor([&] { return main.ecuNo() == "3F010"; }, 8000);
    }
    bool atIdle(bool hicas)
    {
        return hicas ? main.link().state() == ConnectStates::kHicasIdle && main.buttonEnabled(Button::DataDisplayHICAS)
                     : main.link().state() == ConnectStates::kEngineIdle && main.ecuNo() == "3F010";
    }
};

QString hex(int b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); }

} // namespace

class StreamRestartTest : public QObject {
    Q_OBJECT
private slots:
    // Every stream's first frame loses a data byte (an adapter that drops a byte as each burst
    // begins) while 0xFF and the count stand in the data. Frames come, or the link gives up
    // starting the stream afresh after a few restarts without a frame and the window and the
    // main window say that the unit's data cannot be read on this line; never a loop of
    // restarts that nobody is told of.
    void restartsBoundedAndTold_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("pairAt"); // where 0xFF stands in the data; the count after it
        QTest::newRow("logging, pair in mid-data") << int(Button::DataLogging) << "EngineLoggingWindow" << 8;
        QTest::newRow("logging, pair at the start") << int(Button::DataLogging) << "EngineLoggingWindow" << 0;
        QTest::newRow("data display, pair in mid-data") << int(Button::DataDisplay) << "ClassicDataDisplay" << 8;
    }
    void restartsBoundedAndTold()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(int, pairAt);
        TestEnv env;
        logs::installSaveFileAsker(std::make_shared<FixedSaveAnswer>(env.folder() + "/restart.log"));
        Connected rig({"--every-first-frame-lose", "--gap-seed", "5"});
        QVERIFY(rig.connect(false));
        EcuLink &link = rig.main.link();
        // The registers of the stream, from a first opening; then the pair stands from the
        // stream's first frame on.
        rig.main.controls().button(Button(button))->click();
        QVERIFY(waitFor([&] { return link.receiveStates().stateKind(link.state()) == EcuLink::StateKind::Streaming; }, 8000));
        const std::vector<std::uint8_t> list = link.chain().requestList();
        const int count = int(list.size());
        QVERIFY(count > pairAt + 2);
        QVERIFY(list[std::size_t(pairAt)] != list[std::size_t(pairAt) + 1]);
        feature::find(window)->close();
        QVERIFY(waitFor([&] { return rig.atIdle(false); }, 8000));
        QVERIFY(rig.sim.command(QStringLiteral("value %1 ff %2 %3")
                                    .arg(hex(list[std::size_t(pairAt)]), hex(list[std::size_t(pairAt) + 1]), hex(count))));

        const int restartsBefore = link.streamRestarts();
        rig.main.controls().button(Button(button))->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }, 8000));
        QWidget *w = feature::find(window);
        const QString unreadable = QStringLiteral("The unit's data cannot be read on this line (check the adapter, its "
                                                  "cable and plugs, and that nothing else uses the port): no values are shown.");
        // Frames, or the notice: whichever the line allows, within the bound.
        int mostWithoutFrame = 0;
        QVERIFY(waitFor(
            [&] {
                mostWithoutFrame = std::max(mostWithoutFrame, link.streamWatch().restartsWithoutFrame());
                return link.streamWatch().framed() || link.streamWatch().unreadable();
            },
            10000));
        QVERIFY(mostWithoutFrame <= StreamRestart::kRestartsWithoutFrame);
        qInfo("%s after %d restarts", link.streamWatch().unreadable() ? "unreadable" : "frames",
              link.streamRestarts() - restartsBefore);
        if (link.streamWatch().unreadable()) {
            QCOMPARE(stallnotice::shown(w).isEmpty(), false);
            if (window == QStringLiteral("ClassicDataDisplay"))
                QCOMPARE(stallnotice::shown(w), unreadable);
            QVERIFY(stallnotice::shown(w).startsWith(QStringLiteral("The unit's data cannot be read on this line")));
            QVERIFY(rig.main.statusBar()->currentMessage().startsWith(
                QStringLiteral("The unit's data cannot be read on this line: check")));
            // The loop has ended: no more restarts while the window stays open.
            const int restarts = link.streamRestarts();
            QCOMPARE(restarts - restartsBefore, StreamRestart::kRestartsWithoutFrame);
            testwait::pauseMs(3000);
            QCOMPARE(link.streamRestarts(), restarts);
            QVERIFY(link.streamWatch().unreadable() || link.streamWatch().framed());
        } else {
            // Frames come: nothing to tell, and no restart loop.
            testwait::pauseMs(3000);
            QVERIFY(link.streamWatch().framed());
            QVERIFY(!link.streamWatch().unreadable());
            QVERIFY(link.streamRestarts() - restartsBefore <= StreamRestart::kRestartsWithoutFrame);
        }
        w->close();
        QVERIFY(waitFor([&] { return rig.atIdle(false); }, 8000));
        QVERIFY(!rig.main.statusBar()->currentMessage().startsWith(QStringLiteral("The unit's data cannot be read")));
    }

    // A restart in its stop or in its request belongs to the window whose stream it restarts:
    // closing that window, Connect or the program's close ends it like the window's own chain,
    // and no stream runs on without a window.
    void restartEndsWithItsWindow_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("inRequest"); // false: in the restart's stop
        QTest::addColumn<QString>("ender");  // "close", "connect", "program"
        struct Case {
            const char *name;
            bool hicas;
            Button button;
            const char *window;
        };
        const Case cases[] = {
            {"engine logging", false, Button::DataLogging, "EngineLoggingWindow"},
            {"HICAS logging", true, Button::DataLoggingHICAS, "HicasLoggingWindow"},
            {"data display", false, Button::DataDisplay, "ClassicDataDisplay"},
        };
        for (const Case &c : cases)
            for (bool inRequest : {false, true})
                QTest::addRow("%s closed in the restart's %s", c.name, inRequest ? "request" : "stop")
                    << c.hicas << int(c.button) << c.window << inRequest << "close";
        for (bool inRequest : {false, true}) {
            QTest::addRow("Connect in the restart's %s", inRequest ? "request" : "stop")
                << false << int(Button::DataLogging) << "EngineLoggingWindow" << inRequest << "connect";
            QTest::addRow("program closed in the restart's %s", inRequest ? "request" : "stop")
                << false << int(Button::DataLogging) << "EngineLoggingWindow" << inRequest << "program";
        }
    }
    void restartEndsWithItsWindow()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(bool, hicas);
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(bool, inRequest);
        QFETCH(QString, ender);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        logs::installSaveFileAsker(std::make_shared<FixedSaveAnswer>(env.folder() + "/restart.log"));
        Connected rig({"--trace", trace});
        QVERIFY(rig.connect(hicas));
        EcuLink &link = rig.main.link();
        rig.main.controls().button(Button(button))->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }, 8000));
        QVERIFY(waitFor([&] { return link.receiveStates().stateKind(link.state()) == EcuLink::StateKind::Streaming && link.streamWatch().framed(); },
                        8000));
        const ReceiveState stream = link.state();
        // The restart's request waits a while for its first answer.
        if (inRequest)
            QVERIFY(rig.sim.lateAnswerTo(hicas ? 0x9F : 0x5A, 400));
        const int restarts = link.streamRestarts();
        link.restartStream();
        QCOMPARE(link.streamRestarts(), restarts + 1);
        QCOMPARE(link.chainState(), stream);
        if (inRequest)
            QVERIFY(waitFor([&] { return link.state() == StreamRequest::kRestartRequest; }, 5000));
        else
            QCOMPARE(link.state(), ReceiveState(StreamRequest::kRestartStopped));

        if (ender == QStringLiteral("close")) {
            feature::find(window)->close();
        } else if (ender == QStringLiteral("connect")) {
            rig.main.connectEngine();
        } else {
            rig.main.close();
            QVERIFY(waitFor([&] { return !rig.main.isVisible(); }, 8000));
            QVERIFY(!link.port().isOpen());
            // The unit was stopped last; nothing asked for a stream after the close.
            const QByteArray received = SimUnits::received(trace);
            QCOMPARE(received.right(1), QByteArray(1, char(0x30)));
            return;
        }
        QVERIFY(rig.sim.answersNormal());
        QVERIFY(waitFor([&] { return rig.atIdle(hicas); }, 10000));
        // The stream does not come back without its window, nor is it started afresh.
        const int restartsAtIdle = link.streamRestarts();
        testwait::pauseMs(1500);
        QVERIFY(rig.atIdle(hicas));
        QCOMPARE(link.streamRestarts(), restartsAtIdle);
        QVERIFY(ender != QStringLiteral("close") || feature::find(window) == nullptr);
    }
};

QTEST_MAIN(StreamRestartTest)
#include "tst_stream_restart.moc"
