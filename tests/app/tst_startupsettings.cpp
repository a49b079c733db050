#include "app/StartupSettings.h"
#include "common/SharedData.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"

#include <QtTest>

class StartupSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreGetsEveryDefault()
    {
        TestEnv env;
        QCOMPARE(int(startup::settingDefaults().size()), 76);
        QVERIFY(startup::writeDefaults("/opt/torvane"));
        for (const auto &row : startup::settingDefaults())
            QCOMPARE(settings::read(row.section, row.key), QString(row.value));
        QCOMPARE(settings::read("Lang", "File"), QString("/opt/torvane/English.lang"));

        startup::StatusPanels panels;
        QVERIFY(startup::readPreferences(panels));
        QCOMPARE(panels, (startup::StatusPanels{"Spd Corr: 1", "Auto - 9600", "KPH", "Celsius"}));
    }

    void existingValuesStay()
    {
        TestEnv env;
        settings::write("Setup", "Gauge0", "");       // empty: replaced
        settings::write("Setup", "Gauge1", "banana"); // invalid but not empty: kept
        settings::write("Lang", "File", "/x.lang");
        QVERIFY(startup::writeDefaults("/opt"));
        QCOMPARE(settings::read("Setup", "Gauge0"), QString("0"));
        QCOMPARE(settings::read("Setup", "Gauge1"), QString("banana"));
        QCOMPARE(settings::read("Lang", "File"), QString("/x.lang"));
    }

    void debugLastsOneRun_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("after");
        QTest::newRow("on") << "1" << "0";
        QTest::newRow("off") << "0" << "0";
        QTest::newRow("other") << "2" << "2";
    }
    void debugLastsOneRun()
    {
        QFETCH(QString, stored);
        QFETCH(QString, after);
        TestEnv env;
        settings::write("Comms", "Debug", stored);
        QVERIFY(startup::writeDefaults("/opt"));
        QCOMPARE(settings::read("Comms", "Debug"), after);
    }

    void preferenceRules()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        settings::write("Comms", "ComPortAuto", "2");
        settings::write("Comms", "ComPort", "3");
        settings::write("Preferences", "Speed", "2");
        settings::write("Preferences", "Temperature", "1");
        settings::write("Preferences", "TimeCorr", "2.5");
        startup::StatusPanels panels;
        QVERIFY(startup::readPreferences(panels));
        QCOMPARE(panels[1], QString("3 - 9600"));
        QCOMPARE(panels[2], QString("MPH"));
        QCOMPARE(panels[3], QString("Fahrenheit"));
        QVERIFY(!shared().ComPortAuto);
        QVERIFY(shared().mph && shared().fahr);
        QCOMPARE(shared().TimingCorrection, std::int16_t(2));

        settings::write("Comms", "ComPortAuto", "1.0");
        QVERIFY(startup::readPreferences(panels));
        QVERIFY(shared().ComPortAuto);
    }

    // A value that does not convert stops the reading at its step; earlier steps stay done.
    void badValueStopsAtItsStep()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        startup::StatusPanels panels{"a", "b", "c", "d"};
        settings::write("TyreSize", "Correction", "x");
        QVERIFY(!startup::readPreferences(panels));
        QCOMPARE(panels, (startup::StatusPanels{"a", "b", "c", "d"}));

        settings::write("TyreSize", "Correction", "1.5");
        settings::write("Preferences", "TimeCorr", "40000");
        settings::write("Preferences", "GaugeDesign", "1");
        QVERIFY(!startup::readPreferences(panels));
        QCOMPARE(panels[0], QString("Spd Corr: 1.5"));
        QCOMPARE(panels[3], QString("Celsius"));
        QVERIFY(!shared().Modern); // after the failing step
    }
};

QTEST_GUILESS_MAIN(StartupSettingsTest)
#include "tst_startupsettings.moc"
