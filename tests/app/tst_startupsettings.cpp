/*
 * Checks how missing settings are filled in and how stored ones become preferences and status
 * panel texts. The tests build a TestEnv before they touch the store, let writeDefaults fill it,
 * overwrite a few values and call readPreferences. That call fills both the panels and the
 * preferences even when it returns false for a value that did not read. Unreadable values gather
 * during reads and reach the user only after tellSoon, so the message checks come last and need a
 * running event loop.
 */
#include "app/StartupSettings.h"
#include "params/UserPreferences.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"

#include <QTest>

class StartupSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreGetsEveryDefault()
    {
        TestEnv env;
        // Pins the size of the table: adding or removing a default means changing this number too.
        QCOMPARE(int(startup::settingDefaults().size()), 76);
        QVERIFY(startup::writeDefaults("/opt/torvane"));
        for (const auto &row : startup::settingDefaults())
            QCOMPARE(settings::read(row.section, row.key), QString(row.value));
        // This default is built from the folder given to writeDefaults, so it is checked apart
        // from the fixed texts above.
        QCOMPARE(settings::read("Lang", "File"), QString("/opt/torvane/English.lang"));

        startup::StatusPanels panels;

        UserPreferences prefs;
        QVERIFY(startup::readPreferences(panels, prefs));
        // The panel order is fixed: speed correction, port with its speed, speed unit, temperature
        // unit.
        QCOMPARE(panels, (startup::StatusPanels{"Spd Corr: 1", "Auto - 9600", "KPH", "Celsius"}));
    }

    void existingValuesStay()
    {
        TestEnv env;
        settings::write("Setup", "Gauge0", "");       // empty: replaced
        settings::write("Setup", "Gauge1", "banana"); // invalid but not empty: kept
        settings::write("Lang", "File", "/x.lang");
        // For this folder the default would be /opt/English.lang, so finding /x.lang below proves
        // the stored path was kept.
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
    // The reset is done by writeDefaults itself, without reading the preferences: a stored "1"
    // becomes "0", while "2" passes through unchanged.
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
        // 2 is a readable choice that is not the port search, so the panel shows the port number 3
        // in place of "Auto".
        settings::write("Comms", "ComPortAuto", "2");
        settings::write("Comms", "ComPort", "3");
        settings::write("Preferences", "Speed", "1");
        settings::write("Preferences", "Temperature", "1");
        settings::write("Preferences", "TimeCorr", "2");
        startup::StatusPanels panels;
        UserPreferences prefs;
        QVERIFY(startup::readPreferences(panels, prefs));
        QCOMPARE(panels[1], QString("3 - 9600"));
        QCOMPARE(panels[2], QString("MPH"));
        QCOMPARE(panels[3], QString("Fahrenheit"));
        QVERIFY(!prefs.portSearch());
        QVERIFY(prefs.mph() && prefs.fahrenheit());
        QCOMPARE(prefs.timingCorrection(), std::int16_t(2));

        // The sign is accepted: the text is read as a number, not compared with "1". The same
        // objects are filled again, so the search must turn from off to on.
        settings::write("Comms", "ComPortAuto", "+1");
        QVERIFY(startup::readPreferences(panels, prefs));
        QVERIFY(prefs.portSearch());
    }

    // A value that does not read takes its own default, for that value alone; every other
    // value is read as stored, and the user is told once.
    void badValueTakesItsDefaultAlone()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        // Filler texts, so that a panel the read left untouched would show up in the comparison.
        startup::StatusPanels panels{"a", "b", "c", "d"};
        UserPreferences prefs;
        settings::write("TyreSize", "Correction", "x");
        settings::write("Preferences", "Speed", "1");
        QVERIFY(!startup::readPreferences(panels, prefs));
        QCOMPARE(panels, (startup::StatusPanels{"Spd Corr: 1", "Auto - 9600", "MPH", "Celsius"}));
        QCOMPARE(prefs.speedCorrection(), 1.0f);
        QVERIFY(prefs.mph());

        settings::write("TyreSize", "Correction", "1.5");
        // 40000 is beyond a 16-bit integer's 32767. Wrapped it would be -25536; the expected
        // result is the default, 0.
        settings::write("Preferences", "TimeCorr", "40000");
        settings::write("Preferences", "GaugeDesign", "1");
        QVERIFY(!startup::readPreferences(panels, prefs));
        QCOMPARE(panels[0], QString("Spd Corr: 1.5"));
        QCOMPARE(panels[3], QString("Celsius"));
        QCOMPARE(prefs.timingCorrection(), std::int16_t(0));
        QVERIFY(prefs.modernGauges()); // after the value that did not read

        // Told once, naming both values; reading them again tells nothing new.
        QCOMPARE(int(env.messages->messages.size()), 0); // only when asked to tell
        // The correction is good again by now, but its earlier failure is still waiting to be
        // told, so the message names both.
        unreadable::tellSoon();
        QTRY_COMPARE(int(env.messages->messages.size()), 1);
        const QString text = env.messages->messages[0].text;
        QVERIFY2(text.contains("TyreSize\\Correction = \"x\"") && text.contains("Preferences\\TimeCorr = \"40000\""),
                 qPrintable(text));
        // Still false, because TimeCorr is still unreadable; only the telling is limited to once.
        QVERIFY(!startup::readPreferences(panels, prefs));
        unreadable::tellSoon();
        // Gives a second message time to arrive; without the wait the count below would be 1
        // whether or not one was on its way.
        QTest::qWait(20);
        QCOMPARE(int(env.messages->messages.size()), 1);
    }

    // A whole-number setting that holds a fraction could not have been saved by its dialog: it
    // is unreadable, named, and its default is used; it is never rounded into another choice.
    void fractionIsNoWholeNumber_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("speed unit 0.6") << "Preferences" << "Speed" << "0.6";
        QTest::newRow("temperature 1,4") << "Preferences" << "Temperature" << "1,4";
        QTest::newRow("gauge design 0.7") << "Preferences" << "GaugeDesign" << "0.7";
        QTest::newRow("timing 2.5") << "Preferences" << "TimeCorr" << "2.5";
        QTest::newRow("port 1.4") << "Comms" << "ComPort" << "1.4";
        QTest::newRow("port search 0.6") << "Comms" << "ComPortAuto" << "0.6";
    }
    void fractionIsNoWholeNumber()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        TestEnv env;
        startup::writeDefaults("/opt");
        // Turns the search off so the panel shows the port number. It must come before the next
        // write, which replaces it in the ComPortAuto row.
        settings::write("Comms", "ComPortAuto", "0");
        settings::write(section, key, stored);
        startup::StatusPanels panels;
        UserPreferences prefs;
        QVERIFY(!startup::readPreferences(panels, prefs));
        const bool portSearch = key == "ComPortAuto";
        QCOMPARE(panels, (startup::StatusPanels{"Spd Corr: 1", portSearch ? "Auto - 9600" : "1 - 9600", "KPH",
                                                "Celsius"}));
        // Rounding would make 0.6 and 1,4 both 1, choosing mph and Fahrenheit. Port 1.4 would
        // round to its own default, 1, so that row relies on the false return and the message.
        QVERIFY(!prefs.mph() && !prefs.fahrenheit() && !prefs.modernGauges());
        QCOMPARE(prefs.timingCorrection(), std::int16_t(0));
        unreadable::tellSoon();
        QTRY_COMPARE(int(env.messages->messages.size()), 1);
        QVERIFY2(env.messages->messages[0].text.contains(section + "\\" + key + " = \"" + stored + "\" (Settings > "),
                 qPrintable(env.messages->messages[0].text));
    }

    // Decimal values written under any locale read the same: "." and "," are both the point.
    void decimalsUnderEitherSeparator_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("correction");
        QTest::addColumn<QString>("timeCorr");
        QTest::newRow("comma under C") << "C" << "1,02" << "2";
        QTest::newRow("point under C") << "C" << "1.02" << "2";
        QTest::newRow("comma under German") << "de_DE" << "1,02" << "2";
        // In German the point separates thousands, so a read that followed the locale would not
        // give 1.02 here.
        QTest::newRow("point under German") << "de_DE" << "1.02" << "2";
    }
    void decimalsUnderEitherSeparator()
    {
        QFETCH(QString, reader);
        TestEnv env;
        // A default-constructed QLocale copies the current default, kept here to be put back.
        const QLocale before;
        startup::writeDefaults("/opt");
        QFETCH(QString, correction);
        QFETCH(QString, timeCorr);
        settings::write("TyreSize", "Correction", correction);
        settings::write("Preferences", "TimeCorr", timeCorr);
        QLocale::setDefault(QLocale(reader));
        startup::StatusPanels panels;
        UserPreferences prefs;
        const bool read = startup::readPreferences(panels, prefs);
        // Restored before the checks, because a failing check leaves the function at once and the
        // next rows would then run under the wrong locale.
        QLocale::setDefault(before);
        QVERIFY(read);
        QCOMPARE(prefs.speedCorrection(), 1.02f);
        QCOMPARE(prefs.timingCorrection(), std::int16_t(2));
    }
};

// Runs without a GUI application; the core event loop it provides is enough for the waits above.
QTEST_GUILESS_MAIN(StartupSettingsTest)
#include "tst_startupsettings.moc"
