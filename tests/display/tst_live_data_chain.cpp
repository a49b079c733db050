#include "app/EngineFunctions.h"
#include "app/StartupSettings.h"
#include "params/SharedData.h"
#include "display/LiveDataStates.h"
#include "params/WideBandReadings.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "display/LiveDisplay.h"
#include "display/DataLogWriter.h"
#include "display/DashDisplay.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <QHash>
#include <QTest>

namespace {


class FakeDisplay : public QObject, public LiveDisplay, public DashDisplay, public DataLogWriter {
public:
    void setDataDisplay() override { ++shown; }
    void setDashDisplay() override { ++dashShown; }
    void saveLogData() override { ++logged; }
    int shown = 0;
    int dashShown = 0;
    int logged = 0;
};

// Windows by name; a name listed in `refused` cannot open.
class FakeHost {
public:
    FakeDisplay *showWindow(const QString &name)
    {
        opened << name;
        if (refused.contains(name))
            return nullptr;
        auto &w = windows[name];
        if (!w)
            w = new FakeDisplay;
        return w;
    }
    FakeDisplay *window(const QString &name) const { return windows.value(name); }
    ~FakeHost() { qDeleteAll(windows); }

    // The windows as the chains reach them, by the names the main window gives them.
    template <class T>
    ChainWindow<T> chainWindow(const QString &name)
    {
        return {[this, name]() -> T * { return showWindow(name) ? window(name) : nullptr; },
                [this, name]() -> T * { return window(name); }};
    }
    LiveDataWindows live()
    {
        return {chainWindow<LiveDisplay>("ClassicDataDisplay"), chainWindow<LiveDisplay>("ModernDataDisplay"),
                chainWindow<DashDisplay>("ClassicDashboard"), chainWindow<DashDisplay>("ModernDashboard"),
                chainWindow<DataLogWriter>("EngineLoggingWindow")};
    }

    QHash<QString, FakeDisplay *> windows;
    QStringList opened;
    QStringList refused;
};

struct Rig : LinkRig {
    FakeHost windows;
    WideBandReadings wideBand;
    LiveDataStates live{link, view, windows.live(), wideBand};
};


} // namespace

class LiveDataChainTest : public QObject {
    Q_OBJECT
private slots:
    // The whole road: stop echo, window, 18 registers each with 0x5A/0xA5, 0xF0, then decoded blocks.
    void dataDisplayStreams()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--value", "00=00", "--value", "01=40",
                      "--value", "0B=1E", "--value", "13=05"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        QVERIFY(engine::start(engine::Function::DataDisplay, rig.link, rig.view));
        QVERIFY(waitFor([&] { return rig.link.state() == LiveDataStates::kShowing; }, 5000));
        QCOMPARE(rig.link.port().readThreshold(), 40); // (18 + 2) x 2
        QCOMPARE(rig.windows.opened, QStringList{"ClassicDataDisplay"});
        QVERIFY(!rig.view.controlEnabled(UnitControl::EngineFunctions));
        FakeDisplay *display = rig.windows.window("ClassicDataDisplay");
        QVERIFY(waitFor([&] { return display->shown >= 3; }, 3000));
        QCOMPARE(rig.view.live.value(0), 800.0f); // 0x0040 x 12.5 rpm
        QCOMPARE(rig.view.live.value(6), 60.0f);  // 0x1E x 2 km/h
        QCOMPARE(rig.view.live.lampText(4), QString("On"));  // bit 0 of 0x13: closed throttle
        QCOMPARE(rig.view.live.lampText(0), QString("Off")); // bit 4 of 0x13: air con

        // The preference changes while the display runs: blocks still go to the window the chain opened.
        rig.view.prefs.setModernGauges(true);
        const int before = display->shown;
        QVERIFY(waitFor([&] { return display->shown > before + 2; }, 3000));
        QVERIFY(!rig.windows.window("ModernDataDisplay"));

        // Closing the window: 0x30 with the idle entry state leads back to the idle stream.
        rig.view.ecu = kNoPartNumber;
        rig.link.sendData(0x30, EcuLink::kIdleEntry, 1);
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        QVERIFY(rig.view.controlEnabled(UnitControl::EngineFunctions));
    }

    // A cell changed to a parameter the stream does not carry: the stream stops and asks for the
    // new selection, into the window it feeds; while a log records it, not until the log stops.
    void selectionChangedWhileStreaming()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        QVERIFY(engine::start(engine::Function::DataDisplay, rig.link, rig.view));
        QVERIFY(waitFor([&] { return rig.link.state() == LiveDataStates::kShowing; }, 5000));
        FakeDisplay *display = rig.windows.window("ClassicDataDisplay");
        QVERIFY(waitFor([&] { return display->shown >= 2; }, 3000));
        QVERIFY(!LiveDataStates::askForDisplaySelection(rig.link, rig.view.selections, rig.view.stream)); // nothing changed

        constexpr int kBattery = 9; // fuel temperature, which the default cells do not show
        QVERIFY(!std::count(rig.view.stream.display().begin(), rig.view.stream.display().begin() + 12, kBattery));
        // While a log records the stream, its columns stay: no new request.
        QVERIFY(rig.link.switchStream(LiveDataStates::kShowing, LiveDataStates::kShowingAndLogging));
        settings::write("Setup", "Gauge0", QString::number(kBattery));
        buildEngineCatalogue(rig.view.prefs, rig.view.selections);
        QCOMPARE(int(rig.view.selections.gaugeSelection()[0]), kBattery);
        QVERIFY(!LiveDataStates::askForDisplaySelection(rig.link, rig.view.selections, rig.view.stream));
        QCOMPARE(rig.link.state(), LiveDataStates::kShowingAndLogging);
        QVERIFY(std::isnan(rig.view.live.value(kBattery)));

        // The log stopped: the stream asks for the new cells and goes on into the same window.
        QVERIFY(rig.link.switchStream(LiveDataStates::kShowingAndLogging, LiveDataStates::kShowing));
        QVERIFY(LiveDataStates::askForDisplaySelection(rig.link, rig.view.selections, rig.view.stream));
        QVERIFY(!LiveDataStates::askForDisplaySelection(rig.link, rig.view.selections, rig.view.stream)); // once
        QVERIFY(waitFor([&] { return rig.link.state() == LiveDataStates::kShowing && !std::isnan(rig.view.live.value(kBattery)); }, 5000));
        QCOMPARE(rig.view.stream.display(), rig.view.selections.gaugeSelection());
        QCOMPARE(rig.windows.opened, QStringList{"ClassicDataDisplay"});
        const int before = display->shown;
        QVERIFY(waitFor([&] { return display->shown > before + 2; }, 3000));

        // A selection the unit cannot stream is not asked for.
        rig.view.selections.gaugeSelection()[1] = 200;
        QVERIFY(!LiveDataStates::askForDisplaySelection(rig.link, rig.view.selections, rig.view.stream));
        QCOMPARE(rig.link.state(), LiveDataStates::kShowing);
    }

    void dashboardStreams()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        settings::write("Dashboard", "Gauge1", "6");
        buildEngineCatalogue(rig.view.prefs, rig.view.selections);
        QVERIFY(engine::start(engine::Function::DashBoard, rig.link, rig.view));
        QVERIFY(waitFor([&] { return rig.link.state() == LiveDataStates::kDashStream; }, 5000));
        QCOMPARE(rig.link.port().readThreshold(), 16); // (3 + 5) x 2
        QVERIFY(waitFor([&] { return rig.windows.window("ClassicDashboard")->dashShown >= 2; }, 3000));

        // A gauge changed to a parameter the stream does not carry: asked for, in the same window.
        constexpr int kBattery = 7;
        settings::write("Dashboard", "Gauge0", QString::number(kBattery));
        buildEngineCatalogue(rig.view.prefs, rig.view.selections);
        QVERIFY(std::isnan(rig.view.live.value(kBattery)));
        QVERIFY(LiveDataStates::askForDashSelection(rig.link, rig.view.selections, rig.view.stream));
        QVERIFY(waitFor([&] { return rig.link.state() == LiveDataStates::kDashStream && !std::isnan(rig.view.live.value(kBattery)); }, 5000));
        QCOMPARE(rig.view.stream.dash(), rig.view.selections.dashSelection());
        QCOMPARE(rig.windows.opened, QStringList{"ClassicDashboard"});
    }

    // The logging states write a record for a whole frame only, never for a block without one.
    void logRecordOnlyForAFrame_data()
    {
        QTest::addColumn<ReceiveState>("state");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("records");
        // The default selection: 18 bytes a frame, counted once the header after it has come.
        const QByteArray frame = QByteArray::fromHex("FF12") + QByteArray(18, 0x20);
        const QByteArray next = frame + QByteArray::fromHex("FF12");
        const std::pair<QByteArray, ReceiveState> states[] = {
            {"kLogging", LiveDataStates::kLogging}, {"kShowingAndLogging", LiveDataStates::kShowingAndLogging}};
        for (const auto &[s, state] : states) {
            QTest::newRow(s + " frame") << state << frame + next << 1;
            QTest::newRow(s + " frame after stale bytes") << state << QByteArray(5, 0x3E) + frame + next << 1;
            QTest::newRow(s + " frame not yet confirmed") << state << frame + frame.left(1) << 0;
            QTest::newRow(s + " no frame") << state << QByteArray(20, 0x20) << 0;
            QTest::newRow(s + " cut frame") << state << frame.left(12) << 0;
            QTest::newRow(s + " empty block") << state << QByteArray() << 0;
        }
    }
    void logRecordOnlyForAFrame()
    {
        QFETCH(ReceiveState, state);
        QFETCH(QByteArray, block);
        QFETCH(int, records);
        TestEnv env;
        startup::writeDefaults("/opt");
        startup::StatusPanels panels;
        UserPreferences prefs;
        QVERIFY(startup::readPreferences(panels, prefs));
        Rig rig;
        buildEngineCatalogue(prefs, rig.view.selections);
        QCOMPARE(int(rig.view.selections.frameLength()), 18);
        // The stream asked for the selection as it stands.
        rig.view.stream.setDisplay(rig.view.selections.gaugeSelection(), rig.view.selections.frameLength());
        FakeDisplay *log = static_cast<FakeDisplay *>(rig.windows.showWindow("EngineLoggingWindow"));
        rig.link.receiveStates().dispatcher().dispatch(state, block);
        QCOMPARE(log->logged, records);
    }

    // A window that cannot open: the chain goes back to idle instead of streaming for nobody.
    void windowThatCannotOpen()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        rig.windows.refused << "ClassicDataDisplay";
        QVERIFY(connectEngine(rig));
        QVERIFY(engine::start(engine::Function::DataDisplay, rig.link, rig.view));
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        QVERIFY(rig.view.controlEnabled(UnitControl::EngineFunctions));
    }
};

QTEST_GUILESS_MAIN(LiveDataChainTest)
#include "tst_live_data_chain.moc"
