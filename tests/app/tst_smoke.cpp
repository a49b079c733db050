/*
 * Drives the real main window against simulated units over the serial link, one data row per
 * function: connect, click a button, wait for its window, check where the link settles, close the
 * window and check that the link is idle again. The data slots pair each button with the window
 * name and link state it must lead to. The two test slots run that cycle for the engine and for
 * the HICAS and air-bag units. Both share a helper that reads the simulator's trace file, so the
 * trace path given to the simulator must be the one handed to the helper.
 */
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "display/LiveDataStates.h"
#include "driving/DrivingStates.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "tools/MapTraceStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/SelfDiagStates.h"
#include "units/HicasAirBagChains.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QPushButton>
#include <QTest>

// The chain has reached `state`, its own; when that is a stream, the units' frames
// are on their way to the program.
static bool reaches(EcuLink &link, ReceiveState state, const QString &trace)
{
    // The state is polled for up to 5 seconds because the click only starts the chain; the
    // exchanges with the unit go on in the event loop that the wait keeps running.
    if (!waitFor([&] { return link.state() == state; }, 5000))
        return false;
    // A state that is not a stream passes as soon as it is reached, since no run of frames can be
    // expected there.
    if (link.receiveStates().stateKind(state) != EcuLink::StateKind::Streaming)
        return true;
    // The trace's length is taken only after the state is reached, so what the idle stream sent
    // before the click cannot count towards the 32.
    const int from = SimUnits::traceLines(trace);
    return waitFor([&] { return SimUnits::streamed(trace, from).size() >= 32; }, 3000);
}

// Every engine function of the main window against the simulated engine: its
// window opens, and closing it brings the link back to the idle stream.
class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    void everyEngineFunction_data()
    {
        // Buttons travel as int and are cast back at the click. Qt Test checks each value's type
        // against its column, hence the int and ReceiveState conversions in the rows.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modern");
        QTest::addColumn<ReceiveState>("state"); // where the chain settles with its window open
        QTest::newRow("data display") << int(Button::DataDisplay) << "ClassicDataDisplay" << false
                                      << ReceiveState(LiveDataStates::kShowing);
        // Same button and end state as the row before; only the stored gauge design differs, and
        // it alone decides which of the two windows must appear.
        QTest::newRow("modern data display") << int(Button::DataDisplay) << "ModernDataDisplay" << true
                                             << ReceiveState(LiveDataStates::kShowing);
        QTest::newRow("data logging") << int(Button::DataLogging) << "EngineLoggingWindow" << false
                                      << ReceiveState(LiveDataStates::kLogging);
        QTest::newRow("self diagnostics") << int(Button::SelfDiag) << "EngineCodesWindow" << false
                                          << ReceiveState(SelfDiagStates::kCodes);
        QTest::newRow("time trial") << int(Button::SpeedTrial) << "SpeedTrialWindow" << false
                                    << ReceiveState(DrivingStates::kTrialStream);
        QTest::newRow("dashboard") << int(Button::DashBoard) << "ClassicDashboard" << false
                                   << ReceiveState(LiveDataStates::kDashStream);
        QTest::newRow("modern dashboard") << int(Button::DashBoard) << "ModernDashboard" << true
                                          << ReceiveState(LiveDataStates::kDashStream);
        QTest::newRow("trip computer") << int(Button::Trip) << "TripComputerWindow" << false
                                       << ReceiveState(DrivingStates::kTripStream);
        // The memory tools rest at their stop's answer until the user asks for memory.
        QTest::newRow("rom data") << int(Button::RomData) << "RomReadWindow" << false << ReceiveState(memread::kRomEntry);
        QTest::newRow("address watch") << int(Button::AddressWatch) << "AddressWatchWindow" << false
                                       << ReceiveState(memread::kAddressWatchEntry);
        QTest::newRow("map trace") << int(Button::MapTrace) << "MapTraceWindow" << false << ReceiveState(maptrace::kOpen);
        // The active test keeps the idle stream until a test is chosen.
        QTest::newRow("active test") << int(Button::ActiveTest) << "ActiveTestWindow" << false
                                     << ReceiveState(ConnectStates::kEngineIdle);
    }
    void everyEngineFunction()
    {
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(bool, modern);
        QFETCH(ReceiveState, state);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        // Locals are destroyed in reverse order, so the main window goes first, while the
        // simulated units and the test environment still exist.
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--moving", "--trace", trace});
        QVERIFY(sim.ready());
        // Settings are written before the main window is created and loads its own. With the
        // automatic port choice at 0, the program starts on the simulator's port without a search.
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("Preferences", "GaugeDesign", modern ? "1" : "0");
        registerFeatureWindows();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        main.connectEngine();
        // The click must wait for the identified part number, the same 3F010 the simulator was
        // started with.
        QVERIFY(waitFor([&] { return main.ecuNo() == "3F010"; }, 8000));

        main.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        // On failure the message names the state the link is in then, which shows where the chain
        // stalled. For the active test that state is the idle one it started from, so there the
        // check is that the stream goes on.
        QVERIFY2(reaches(main.link(), state, trace), qPrintable(QString::fromLatin1(main.link().state().name())));
        feature::find(window)->close();
        // Both conditions must hold at once: the link is idle and the engine is still identified,
        // so a close that lost the connection fails here.
        QVERIFY2(waitFor([&] { return main.link().state() == ConnectStates::kEngineIdle && main.ecuNo() == "3F010"; }, 8000),
                 qPrintable(QString::fromLatin1(main.link().state().name())));
        // Looked at without a wait: the button must already be enabled by the time the link is
        // idle.
        QVERIFY(main.buttonEnabled(Button::DataDisplay));
    }

    // The HICAS and air-bag functions: the window opens, and closing it connects the unit again.
    void everyUnitFunction_data()
    {
        // Picks the unit to connect, and with it the button watched for readiness and the idle
        // state expected at the end.
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<ReceiveState>("state"); // where the chain settles with its window open
        QTest::newRow("HICAS data display") << true << int(Button::DataDisplayHICAS) << "HicasClassicDisplay"
                                            << ReceiveState(HicasAirBagChains::kHicasDisplay);
        QTest::newRow("HICAS data logging") << true << int(Button::DataLoggingHICAS) << "HicasLoggingWindow"
                                            << ReceiveState(HicasAirBagChains::kHicasLogging);
        QTest::newRow("HICAS self diagnostics") << true << int(Button::SelfDiagHICAS) << "HicasCodesWindow"
                                                << ReceiveState(HicasAirBagChains::kHicasCodes);
        // The HICAS active test keeps the idle stream until a test is chosen.
        QTest::newRow("HICAS active test") << true << int(Button::ActiveTestHICAS) << "HicasActiveTestWindow"
                                           << ReceiveState(ConnectStates::kHicasIdle);
        QTest::newRow("air-bag codes") << false << int(Button::SelfDiagAirBag) << "AirBagCodesWindow"
                                       << ReceiveState(HicasAirBagChains::kAirBagCodes);
        QTest::newRow("air-bag past codes") << false << int(Button::PastSelfDiagAirBag) << "AirBagPastCodesWindow"
                                            << ReceiveState(HicasAirBagChains::kAirBagPastCodes);
        QTest::newRow("air-bag number") << false << int(Button::DiscNoAirBag) << "AirBagDiscNumberWindow"
                                        << ReceiveState(HicasAirBagChains::kDiscNo);
    }
    void everyUnitFunction()
    {
        QFETCH(bool, hicas);
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(ReceiveState, state);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        // One set of simulated units serves both kinds of row; the row decides which of them the
        // program connects to.
        SimUnits sim({"--hicas-part", "4N100", "--codes-hicas", "06 01", "--codes-airbag", "12 05", "--trace", trace});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        // Stands for the whole unit's readiness, whichever button the row clicks. The HICAS data
        // display row clicks DataDisplayHICAS but watches SelfDiagHICAS; the air-bag number row
        // clicks DiscNoAirBag but watches SelfDiagAirBag.
        const Button group = hicas ? Button::SelfDiagHICAS : Button::SelfDiagAirBag;
        if (hicas)
            main.connectHicas();
        else
            main.connectAirBag();
        QVERIFY(waitFor([&] { return main.buttonEnabled(group); }, 8000));

        main.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        // The group must be disabled while the window is open; otherwise the wait after the close
        // would pass at once and prove nothing about reconnecting.
        QVERIFY(!main.buttonEnabled(group));
        QVERIFY2(reaches(main.link(), state, trace), qPrintable(QString::fromLatin1(main.link().state().name())));
        feature::find(window)->close();
        QVERIFY(waitFor([&] { return main.buttonEnabled(group); }, 8000));
        // Compared once, without polling, so the buttons may come back only when the link is
        // already idle on the right unit.
        QCOMPARE(main.link().state(), hicas ? ReceiveState(ConnectStates::kHicasIdle) : ReceiveState(ConnectStates::kAirBagIdle));
    }
};

// Supplies main() with an application object and runs the slots. The moc include follows because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
