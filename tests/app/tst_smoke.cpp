#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QPushButton>
#include <QTest>

// Every engine function of the main window against the simulated engine: its
// window opens, and closing it brings the link back to the idle stream.
class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    void everyEngineFunction_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modern");
        QTest::newRow("data display") << int(Button::DataDisplay) << "ClassicDataDisplay" << false;
        QTest::newRow("modern data display") << int(Button::DataDisplay) << "ModernDataDisplay" << true;
        QTest::newRow("data logging") << int(Button::DataLogging) << "EngineLoggingWindow" << false;
        QTest::newRow("self diagnostics") << int(Button::SelfDiag) << "EngineCodesWindow" << false;
        QTest::newRow("time trial") << int(Button::SpeedTrial) << "SpeedTrialWindow" << false;
        QTest::newRow("dashboard") << int(Button::DashBoard) << "ClassicDashboard" << false;
        QTest::newRow("modern dashboard") << int(Button::DashBoard) << "ModernDashboard" << true;
        QTest::newRow("trip computer") << int(Button::Trip) << "TripComputerWindow" << false;
        QTest::newRow("rom data") << int(Button::RomData) << "RomReadWindow" << false;
        QTest::newRow("address watch") << int(Button::AdrWatch) << "AddressWatchWindow" << false;
        QTest::newRow("map trace") << int(Button::MapTrace) << "MapTraceWindow" << false;
        QTest::newRow("active test") << int(Button::ActiveTest) << "ActiveTestWindow" << false;
    }
    void everyEngineFunction()
    {
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(bool, modern);
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--moving"});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("Preferences", "GaugeDesign", modern ? "1" : "0");
        registerFeatureWindows();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        main.connectEngine();
        QVERIFY(waitFor([&] { return main.ecuNo() == "3F010"; }, 8000));

        main.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        tick::waitMs(300); // let the chain reach its stream
        feature::find(window)->close();
        QVERIFY2(waitFor([&] { return main.link().state() == ConnectStates::kEngineIdle && main.ecuNo() == "3F010"; }, 8000),
                 qPrintable(QString::number(main.link().state())));
        QVERIFY(main.buttonEnabled(Button::DataDisplay));
    }

    // The HICAS and air-bag functions: the window opens, and closing it connects the unit again.
    void everyUnitFunction_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("HICAS data display") << true << int(Button::DataDisplayHICAS) << "HicasClassicDisplay";
        QTest::newRow("HICAS data logging") << true << int(Button::DataLoggingHICAS) << "HicasLoggingWindow";
        QTest::newRow("HICAS self diagnostics") << true << int(Button::SelfDiagHICAS) << "HicasCodesWindow";
        QTest::newRow("HICAS active test") << true << int(Button::ActiveTestHICAS) << "HicasActiveTestWindow";
        QTest::newRow("air-bag codes") << false << int(Button::SelfDiagAirBag) << "AirBagCodesWindow";
        QTest::newRow("air-bag past codes") << false << int(Button::PastSelfDiagAirBag) << "AirBagPastCodesWindow";
        QTest::newRow("air-bag number") << false << int(Button::DiscNoAirBag) << "AirBagDiscNumberWindow";
    }
    void everyUnitFunction()
    {
        QFETCH(bool, hicas);
        QFETCH(int, button);
        QFETCH(QString, window);
        TestEnv env;
        SimUnits sim({"--hicas-part", "4N100", "--codes-hicas", "06 01", "--codes-airbag", "12 05"});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        const Button group = hicas ? Button::SelfDiagHICAS : Button::SelfDiagAirBag;
        if (hicas)
            main.connectHicas();
        else
            main.connectAirBag();
        QVERIFY(waitFor([&] { return main.buttonEnabled(group); }, 8000));

        main.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        QVERIFY(!main.buttonEnabled(group));
        tick::waitMs(300);
        feature::find(window)->close();
        QVERIFY(waitFor([&] { return main.buttonEnabled(group); }, 8000));
        QCOMPARE(main.link().state(), hicas ? ConnectStates::kHicasIdle : ConnectStates::kAirBagIdle);
    }
};

QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
