#include "app/LinkNotices.h"
#include "app/StartupSettings.h"
#include "params/SharedData.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "platform/CommPort.h"
#include "link/UnitConnect.h"
#include "link/UnitIdentification.h"
#include "link/UnitIdScan.h"
#include "link/UnitExpectation.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {


using Rig = LinkRig;

QSet<int> hexList(const QString &list)
{
    QSet<int> out;
    for (const QString &item : list.split(',')) {
        const QStringList range = item.split('-');
        const int first = range[0].toInt(nullptr, 16);
        const int last = range.value(1, range[0]).toInt(nullptr, 16);
        for (int r = first; r <= last; ++r)
            out.insert(r);
    }
    return out;
}

} // namespace

class ConnectTest : public QObject {
    Q_OBJECT
private slots:
    // The probe marks exactly what the unit answers; the buttons follow the rules.
    void engineConnect_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("registers");
        QTest::addColumn<bool>("diesel");
        QTest::addColumn<bool>("trip");
        QTest::newRow("petrol, all registers") << QStringList{"--ecu-part", "3F010"} << "00-3A" << false << true;
        QTest::newRow("petrol, no injector register") << QStringList{"--ecu-part", "3F010"}
                                                      << "00-13,16-3A" << false << false;
        QTest::newRow("diesel") << QStringList{"--ecu-part", "3F010", "--diesel"} << "00-3A" << true << false;
        QTest::newRow("long information frame") << QStringList{"--ecu-part", "3F010", "--long-info"} << "00-21"
                                                << false << true;
        // The first frame of each information stream cut to 10 bytes: its part number would be
        // read from the frame after it; only the next header proves a frame.
        QTest::newRow("first information frame cut") << QStringList{"--ecu-part", "3F010", "--first-info-cut", "10"}
                                                     << "00-3A" << false << true;
        QTest::newRow("first information frame cut to its header")
            << QStringList{"--ecu-part", "3F010", "--first-info-cut", "2"} << "00-3A" << false << true;
        QTest::newRow("first information frame one byte short")
            << QStringList{"--ecu-part", "3F010", "--first-info-cut", "23"} << "00-3A" << false << true;
        // Frames cut now and then at random lengths (the noise's seed 131 cuts the first one).
        QTest::newRow("information frames cut at random")
            << QStringList{"--ecu-part", "3F010", "--gap-seed", "131", "--frame-cut", "2"} << "00-3A" << false << true;
        QTest::newRow("diesel, first information frame cut")
            << QStringList{"--ecu-part", "3F010", "--diesel", "--first-info-cut", "10"} << "00-3A" << true << false;
    }
    void engineConnect()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, registers);
        QFETCH(bool, diesel);
        QFETCH(bool, trip);
        TestEnv env;
        SimUnits sim(simArgs + QStringList{"--registers", registers, "--adjust", "80-85,90"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        if (simArgs.contains("--long-info")) {
            settings::write("Comms", "OBDIImodel", "1");
            startup::StatusPanels panels;
            QVERIFY(startup::readPreferences(panels, rig.view.prefs));
        }
        // What an earlier unit supported must not carry over.
        for (GaugeInfo &g : shared().catalogue())
            g.setIsValid(true);

        rig.connect.connectEngine();
        QVERIFY2(waitFor([&] { return rig.view.ecu != kNoPartNumber; }, 8000), qPrintable(rig.view.ecu));
        QCOMPARE(rig.view.ecu, QString("3F010"));
        QCOMPARE(rig.link.state(), ConnectStates::kEngineIdle);
        QVERIFY(rig.view.runState().unitConnected());
        QCOMPARE(rig.view.prefs.diesel(), diesel);
        QCOMPARE(rig.view.selections.frameLength(), std::uint8_t(diesel ? 17 : 18));

        const QSet<int> supported = hexList(registers);
        for (int i = 0; i < kCatalogueSize; ++i) {
            const GaugeInfo &g = shared().catalogue()[i];
            const bool expected = g.size() == 0 ? (i == 24 || (!diesel && (i == 20 || i == 21)))
                                                : supported.contains(g.iniStr(0));
            QVERIFY2(g.isValid() == expected, qPrintable(QString("entry %1").arg(i)));
        }
        for (const RegInfo &r : shared().registerBits())
            QCOMPARE(r.isValid, supported.contains(r.iniStr));
        const QSet<int> adjustable = hexList("80-85,90");
        for (const AdjustInfo &a : shared().adjustRegisters())
            QCOMPARE(a.isValid, adjustable.contains(a.iniStr));

        for (UnitControl c : {UnitControl::EngineFunctions, UnitControl::EngineConnect, UnitControl::EngineSetup,
                              UnitControl::DashboardSetup})
            QVERIFY(rig.view.controlEnabled(c));
        QCOMPARE(rig.view.controlEnabled(UnitControl::TripComputer), trip);
        QVERIFY(!rig.view.controlEnabled(UnitControl::AirBagFunctions));
    }

    void hicasConnect_data()
    {
        QTest::addColumn<bool>("shortFrame");
        QTest::addColumn<int>("firstCut"); // the first information frame cut to so many bytes
        QTest::newRow("long frame") << false << 0;
        QTest::newRow("short frame") << true << 0;
        QTest::newRow("long frame, first cut") << false << 10;
        QTest::newRow("short frame, first cut") << true << 5;
    }
    void hicasConnect()
    {
        QFETCH(bool, shortFrame);
        QFETCH(int, firstCut);
        TestEnv env;
        QStringList args{"--hicas-part", "AB123"};
        if (shortFrame)
            args << "--hicas-short";
        if (firstCut > 0)
            args << "--first-info-cut" << QString::number(firstCut);
        SimUnits sim(args);
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.view.setControlEnabled(UnitControl::EngineFunctions, true);
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.view.hicas != kNoPartNumber; }, 5000));
        QCOMPARE(rig.view.hicas, QString("AB123"));
        QCOMPARE(rig.view.ecu, kNoPartNumber);
        QVERIFY(rig.view.controlEnabled(UnitControl::HicasFunctions));
        QVERIFY(!rig.view.controlEnabled(UnitControl::EngineFunctions)); // the engine group is disabled
        QCOMPARE(rig.link.state(), ConnectStates::kHicasIdle);
        QVERIFY(rig.view.runState().unitConnected());
    }

    void airBagConnect()
    {
        TestEnv env;
        SimUnits sim;
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectAirBag();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 5000));
        QCOMPARE(rig.link.state(), ConnectStates::kAirBagIdle);
        QVERIFY(rig.view.runState().unitConnected());
    }

    // Port 1 is silent, port 2 holds the engine: the scan moves on and stops at port 2.
    void automaticScan()
    {
        TestEnv env;
        SimUnits silent({"--silent"}, 1);
        SimUnits engine({"--ecu-part", "SCAN2"}, 2);
        QVERIFY(silent.ready() && engine.ready());
        settings::write("Ports", "3", "/dev/no-such-port"); // every later port fails to open
        for (int n = 4; n <= 16; ++n)
            settings::write("Ports", QString::number(n), "/dev/no-such-port");
        Rig rig;
        QVERIFY(startWithDefaults(rig.view, true));
        QElapsedTimer timer;
        timer.start();
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] { return !rig.connect.connecting(); }, 60000)); // the scan has ended
        QVERIFY(timer.elapsed() >= 2 * (900 + 4000));
        QCOMPARE(rig.view.ecu, QString("SCAN2"));
        QCOMPARE(rig.link.port().portNumber(), 2);
        QVERIFY(rig.link.port().isOpen());
        QVERIFY(rig.view.runState().unitConnected());
    }

    // A search that ends without a unit says so: the ports it could open (with their
    // devices), or that it could open none, and what to check.
    void automaticScanWithoutAUnit_data()
    {
        QTest::addColumn<bool>("silentPort");
        QTest::newRow("nothing attached") << false;
        QTest::newRow("a port where nothing answers") << true;
    }
    void automaticScanWithoutAUnit()
    {
        QFETCH(bool, silentPort);
        TestEnv env;
        std::unique_ptr<SimUnits> silent;
        for (int n = 1; n <= 16; ++n)
            settings::write("Ports", QString::number(n), env.folder() + "/no-such-port");
        if (silentPort) {
            silent = std::make_unique<SimUnits>(QStringList{"--silent"}, 5);
            QVERIFY(silent->ready());
        }
        Rig rig;
        QVERIFY(startWithDefaults(rig.view, true));
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] { return !rig.connect.connecting(); }, 60000)); // the scan has ended
        QVERIFY(!rig.view.runState().unitConnected());
        QCOMPARE(int(env.messages->messages.size()), 1);
        const QString advice = "Check that the adapter is plugged in, its lead is on the car's diagnostic connector "
                               "and the ignition is on, then press Connect; or choose the port in Communication "
                               "Settings.";
        // With no port at all, the devices looked for are named, not only their numbers.
        QStringList devices;
        for (int n = 1; n <= 16; ++n)
            devices << CommPort::devicePath(n);
        const QString expected =
            silentPort ? "No unit answered on the ports tried (port number and device):\n5 (" +
                             settings::read("Ports", "5") + ")\n" + advice
                       : "No unit answered: no serial port could be opened among port numbers 1-16 (" +
                             devices.join(", ") + ").\n" + advice;
        QCOMPARE(env.messages->messages[0].text, expected);
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Exclamation);
        // The search showed each port it tried, then ended.
        QCOMPARE(rig.view.portSearch.size(), 17);
        QCOMPARE(rig.view.portSearch.first(),
                 "Searching for the unit: port 1 (" + CommPort::devicePath(1) + ") of 1-16 ...");
        QCOMPARE(rig.view.portSearch.last(), QString());
    }

    // A first information block too short for its frame ends the identification alone:
    // the probe still follows.
    void shortFirstBlockStillProbes()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        ConnectStates states(link, view);
        QVERIFY(startWithDefaults(view));
        link.setState(ConnectStates::kEngineInfoStream);
        QByteArray block(10, char(0x11)); // no header, and shorter than the search window
        link.receiveStates().dispatcher().dispatch(ConnectStates::kEngineInfoStream, block);
        QCOMPARE(link.state(), ConnectStates::kProbeEntry);
    }

    // The adapter is pulled while the idle stream runs: the port closes cleanly, nothing hangs.
    void pulledCable()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "PULL1"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] { return rig.view.ecu == "PULL1"; }, 8000));
        QVERIFY(sim.command("close"));
        QVERIFY(waitFor([&] { return !rig.link.port().isOpen(); }, 3000));
        rig.link.sendData(0x30, EcuLink::kIdleEntry, 1); // sending on the closed port does nothing
        rig.link.endChain([] {}); // a stop on the closed port rests at once
        QCOMPARE(rig.link.state(), EcuLink::kStopped);
    }

    // The unit stops answering in the middle of Connect (0xD0's answer lost; a lost stop answer
    // of the probe is asked for again); a new Connect starts afresh.
    void stalledChainThenConnect()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "AGAIN", "--drop-answer", "2"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectEngine();
        // Connect ends by itself and says the unit stopped answering.
        QVERIFY(waitFor([&] {
            return !rig.link.connectUnderWay() && !rig.link.ending() && !env.messages->messages.empty();
        }));
        QCOMPARE(rig.view.ecu, kNoPartNumber);
        QVERIFY2(env.messages->messages.front().text.startsWith(langText(texts::ConnectUnitStopped)),
                 qPrintable(env.messages->messages.front().text));
        QVERIFY(rig.view.controlEnabled(UnitControl::EngineConnect));
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] { return rig.view.ecu != kNoPartNumber; }, 8000));
        QCOMPARE(rig.view.ecu, QString("AGAIN"));
        QCOMPARE(rig.link.state(), ConnectStates::kEngineIdle);
    }

    // One of Connect's own answers lost (the wake-up's, an answer of the probe, the idle
    // stream's command): Connect ends by itself, without a second press, and says what
    // happened: no unit answered, the unit stopped answering, or the ignition question where
    // the unit may wait for a value. From the unit's transcript nothing ran that Connect did
    // not ask for, and Connect works afterwards (after the ignition cycle where asked).
    void connectWithItsOwnAnswerLost_data()
    {
        QTest::addColumn<QString>("answer"); // held back for good
        QTest::addColumn<QString>("told"); // how the text told begins; empty: connected after all, or any told
        QTest::newRow("wake-up answer") << "1" << langText(texts::ScanNoUnitAnswered);
        QTest::newRow("0xD0's answer") << "2" << langText(texts::ConnectUnitStopped);
        QTest::newRow("first 0x5A's answer") << "4" << QString();
        QTest::newRow("first register's echo") << "5" << QString();
        QTest::newRow("22nd answer") << "22" << QString();
        QTest::newRow("first adjustable register's echo") << "test-code" << langText(texts::LinkIgnitionCycle);
        QTest::newRow("every stop answer") << "@30" << langText(texts::ConnectUnitStopped);
    }
    void connectWithItsOwnAnswerLost()
    {
        QFETCH(QString, answer);
        QFETCH(QString, told);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "AGAIN", "--drop-answer", answer, "--adjust", "80-85", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle))
                sim.command("ignition");
            return msgbox::Answer::Ok;
        };
        QElapsedTimer pressed;
        pressed.start();
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] {
            return !rig.link.connectUnderWay() && !rig.link.ending() && (rig.view.ecu != kNoPartNumber || !env.messages->messages.empty());
        }));
        qInfo("Connect with answer %s lost: told after %lld ms", qPrintable(answer), pressed.elapsed());
        if (!told.isEmpty()) {
            QVERIFY(!env.messages->messages.empty());
            QVERIFY2(env.messages->messages.front().text.startsWith(told),
                     qPrintable(env.messages->messages.front().text));
        }
        if (!env.messages->messages.empty() && env.messages->messages.front().text.startsWith(langText(texts::ScanNoUnitAnswered)))
            QVERIFY(env.messages->messages.front().text.contains(CommPort::devicePath(1)));
        QVERIFY(sim.answersNormal());
        // The probe's register tests end with the stop; nothing else ran.
        for (const QString &a : SimUnits::actions(trace))
            QVERIFY2(a.startsWith("test ") && a.endsWith(" 30"), qPrintable(a));
        if (rig.view.ecu == kNoPartNumber) {
            env.messages->messages.clear();
            rig.connect.connectEngine();
            QVERIFY(waitFor([&] { return rig.view.ecu == "AGAIN"; }));
            QVERIFY(env.messages->messages.empty());
        }
        QCOMPARE(settings::read("Comms", "UnitMayAwaitValue") == "1", false);
    }

    // The probe's answer to the 0x5A before register 0x0A lost: the register is a command byte
    // and the unit may not have heard the 0x5A, so nothing completes it. Connect ends within its
    // bound, asks for the ignition cycle (kept with the settings until confirmed), and connects.
    void probeAnswerLostBeforeACommandRegister()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        int answer = 0; // the count of the answer to lose: that 0x5A's, found on a clean connect
        {
            SimUnits clean({"--ecu-part", "AGAIN", "--trace", trace});
            QVERIFY(clean.ready());
            Rig rig;
            QVERIFY(startWithDefaults(rig.view));
            rig.connect.connectEngine();
            QVERIFY(waitFor([&] { return rig.view.ecu == "AGAIN"; }));
            QFile f(trace);
            QVERIFY(f.open(QIODevice::ReadOnly));
            int answers = 0;
            QByteArray last;
            for (const QByteArray &line : f.readAll().split('\n')) {
                const QList<QByteArray> parts = line.simplified().split(' ');
                if (parts.size() != 3)
                    continue;
                if (parts[1] == "TX")
                    ++answers;
                if (parts[1] == "RX") {
                    if (last == "5A" && parts[2] == "0A") {
                        answer = answers;
                        break;
                    }
                    last = parts[2];
                }
            }
            QVERIFY(answer > 0);
        }
        SimUnits sim({"--ecu-part", "AGAIN", "--drop-answer", QString::number(answer), "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle))
                sim.command("ignition");
            return msgbox::Answer::Ok;
        };
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] { return rig.link.overdue(); }));
        const qsizetype stalled = SimUnits::received(trace).size();
        QVERIFY(SimUnits::received(trace).endsWith(char(0x5A)));
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] { return rig.view.ecu == "AGAIN"; }));
        QCOMPARE(env.messages->messages.size(), std::size_t(1));
        QCOMPARE(env.messages->messages.front().text, langText(texts::LinkIgnitionCycle));
        // Between the stall and the ignition cycle nothing reached the unit: the wake-up after it.
        const QByteArray after = SimUnits::received(trace).mid(stalled);
        QVERIFY2(after.startsWith(QByteArray::fromHex("FFFFEF")), after.toHex(' ').constData());
        QCOMPARE(settings::read("Comms", "UnitMayAwaitValue"), QString("0"));
    }

    // The program's close (or another Connect) just after the HICAS stream request: the
    // wake-up threw its answers away, yet a unit answered, and its stream is stopped before
    // the port closes.
    void closeJustAfterHicasStreamRequest_data()
    {
        QTest::addColumn<int>("afterMs");
        for (int ms : {0, 40, 80})
            QTest::addRow("%d ms after F0", ms) << ms;
    }
    void closeJustAfterHicasStreamRequest()
    {
        QFETCH(int, afterMs);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--hicas-part", "AB123", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.link.exchange().expectation().waits() == UnitExpectation::Waits::Stream; }));
        testwait::pauseMs(afterMs);
        bool closed = false;
        QElapsedTimer clock;
        clock.start();
        rig.connect.close([&] { closed = true; });
        QVERIFY(waitFor([&] { return closed; }));
        qInfo("closed %lld ms after the press", clock.elapsed());
        QVERIFY(!rig.link.port().isOpen());
        const QByteArray received = SimUnits::received(trace);
        QVERIFY2(received.lastIndexOf(char(0x30)) > received.lastIndexOf(char(0xF0)), received.toHex(' ').constData());
    }

    // A second HICAS Connect during the first one's stream, then the program's close during
    // the second wake-up: the cut wake-up asks for no stream, and nothing reaches the unit
    // after the close.
    void secondHicasConnectThenClose()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--hicas-part", "AB123", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectHicas();
        testwait::pauseMs(480);
        rig.connect.connectHicas();
        // The second wake-up under way: its id has gone out.
        QVERIFY(waitFor([&] { return SimUnits::received(trace).count(QByteArray::fromHex("FFFFE4")) == 2; }));
        bool closed = false;
        QElapsedTimer clock;
        clock.start();
        const qsizetype atClose = SimUnits::received(trace).size();
        rig.connect.close([&] { closed = true; });
        QVERIFY(waitFor([&] { return closed; }));
        qInfo("closed %lld ms after the press", clock.elapsed());
        testwait::pauseMs(300); // an absence: a cut wake-up's late step would have sent by now
        const QByteArray received = SimUnits::received(trace);
        const QByteArray after = received.mid(atClose);
        QVERIFY2(!after.contains(char(0xF0)) && !after.contains(char(0xD0)), received.toHex(' ').constData());
        // The first stream was stopped before the second wake-up.
        const qsizetype second = received.lastIndexOf(QByteArray::fromHex("FFFFE4"));
        QVERIFY2(received.lastIndexOf(char(0x30), second) > received.indexOf(char(0xF0)), received.toHex(' ').constData());
    }

    // Connect HICAS pressed while the engine's wake-up runs is neither lost nor interleaved:
    // it runs once the engine's Connect has ended, and both units are identified.
    void connectPressedDuringConnectWaits()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--hicas-part", "AB123", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectEngine();
        QVERIFY(rig.connect.connecting());
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.view.hicas == QString("AB123"); }, 20000));
        const QByteArray received = SimUnits::received(trace);
        const qsizetype engine = received.indexOf(QByteArray::fromHex("FFFFEF"));
        const qsizetype hicas = received.indexOf(QByteArray::fromHex("FFFFE4"));
        QVERIFY2(engine >= 0 && hicas > engine, received.toHex(' ').constData());
        // The engine's wake-up was whole before the HICAS one began.
        QVERIFY2(received.indexOf(char(0xF0), engine) < hicas, received.toHex(' ').constData());
        QVERIFY(env.messages->messages.empty());
    }

    // Connect pressed while a unit-id scan holds the link, or a scan run during Connect: the
    // second waits for the first to end, so their wake-ups never talk into each other.
    void connectAndScanTakeTurns_data()
    {
        QTest::addColumn<bool>("scanFirst");
        QTest::newRow("Connect during the scan") << true;
        QTest::newRow("the scan during Connect") << false;
    }
    void connectAndScanTakeTurns()
    {
        QFETCH(bool, scanFirst);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        UnitIdScan::setDefaultRange({0xF2, 0xF1}); // ids no unit answers, apart from the engine's EF
        const auto scan = std::make_shared<UnitIdScan>(rig.link);
        UnitIdScan::setDefaultRange({});
        bool scanned = false;
        connect(scan.get(), &UnitIdScan::completed, this, [&] { scanned = true; });
        if (scanFirst) {
            scan->run();
            QVERIFY(waitFor([&] { return scan->running() && rig.link.port().isOpen(); }));
            rig.connect.connectEngine();
        } else {
            rig.connect.connectEngine();
            scan->run();
            QVERIFY(!scan->running());
        }
        QVERIFY(waitFor([&] { return scanned && rig.view.ecu == QString("3F010"); }, 30000));
        const QByteArray received = SimUnits::received(trace);
        const qsizetype scanBursts = received.indexOf(QByteArray::fromHex("FFFFF2FFFFF1"));
        const qsizetype connectWakeUp = received.indexOf(QByteArray::fromHex("FFFFEF"));
        QVERIFY2(scanBursts >= 0 && connectWakeUp >= 0, received.toHex(' ').constData());
        QVERIFY2(scanFirst ? connectWakeUp > scanBursts : scanBursts > connectWakeUp, received.toHex(' ').constData());
        QVERIFY(env.messages->messages.empty());
    }

    // A stop of the register probe (of a catalogue register, the switches, an adjustable
    // register) lost on its way to the unit: asked once more, the probe goes on and Connect
    // ends identified, with nothing told.
    void probeStopLost_data()
    {
        QTest::addColumn<ReceiveState>("probe"); // the next stop after the link reaches it is lost
        QTest::newRow("catalogue register") << ReceiveState(ConnectStates::kProbeRecordCommand);
        QTest::newRow("switches") << ReceiveState(ConnectStates::kProbeSwitchCommand);
        QTest::newRow("adjustable register") << ReceiveState(ConnectStates::kProbeAdjustCommand);
    }
    void probeStopLost()
    {
        QFETCH(ReceiveState, probe);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        // The probe's answers a little late, so that its stop is chosen before it goes out.
        SimUnits sim({"--ecu-part", "AGAIN", "--late-answer", "@5A,@0A", "--late-ms", "40", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        bool chosen = false;
        QTimer watch;
        watch.setTimerType(Qt::PreciseTimer);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (chosen || rig.link.state() != probe)
                return;
            chosen = sim.command("lose @30");
            watch.stop();
        });
        watch.start(1);
        rig.connect.connectEngine();
        QVERIFY(waitFor([&] { return !rig.link.connectUnderWay() && (rig.view.ecu != kNoPartNumber || !env.messages->messages.empty()); }, 15000));
        QVERIFY(chosen);
        QFile f(trace);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("byte 30 lost"));
        QCOMPARE(rig.view.ecu, QString("AGAIN"));
        QVERIFY(env.messages->messages.empty());
    }
};

QTEST_GUILESS_MAIN(ConnectTest)
#include "tst_connect.moc"
