#include "driving/SpeedFrame.h"
#include "params/LiveValues.h"
#include "params/UserPreferences.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>

class UserPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    // Setting a value it already holds says nothing; each real change is told once.
    void changedOnlyOnRealChange()
    {
        UserPreferences prefs;
        QSignalSpy changed(&prefs, &UserPreferences::changed);
        prefs.setMph(false);
        prefs.setDiesel(false);
        prefs.setSpeedCorrection(1.0f);
        prefs.setTimingCorrection(0);
        QCOMPARE(changed.count(), 0);
        prefs.setMph(true);
        QCOMPARE(changed.count(), 1);
        prefs.setMph(true);
        QCOMPARE(changed.count(), 1);
        prefs.setSpeedCorrection(1.05f);
        prefs.setTimingCorrection(-3);
        prefs.setModernGauges(true);
        QCOMPARE(changed.count(), 4);
        QVERIFY(prefs.mph() && prefs.modernGauges());
        QCOMPARE(prefs.speedCorrection(), 1.05f);
        QCOMPARE(prefs.timingCorrection(), std::int16_t(-3));
    }

    // A decoder given the preferences reads the speed in the unit they hold at that moment.
    void speedFollowsTheUnit()
    {
        TestEnv env;
        UserPreferences prefs;
        LiveValues live;
        const QByteArray frame("\xFF\x01\x32", 3); // 50 counts of 2 km/h
        driving::takeSpeedFrame(frame, live, prefs);
        QCOMPARE(live.value(6), 100.0f);
        prefs.setMph(true);
        driving::takeSpeedFrame(frame, live, prefs);
        QCOMPARE(live.value(6), 62.5f);
    }
};

QTEST_GUILESS_MAIN(UserPreferencesTest)
#include "tst_user_preferences.moc"
