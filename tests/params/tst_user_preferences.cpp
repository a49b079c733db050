#include "driving/SpeedFrame.h"
#include "params/LiveValues.h"
#include "params/UserPreferences.h"
#include "support/TestEnv.h"

#include <QTest>

class UserPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    // Each value holds what was set last; the others keep theirs.
    void holdsWhatIsSet()
    {
        UserPreferences prefs;
        prefs.setMph(true);
        prefs.setSpeedCorrection(1.05f);
        prefs.setTimingCorrection(-3);
        prefs.setModernGauges(true);
        QVERIFY(prefs.mph() && prefs.modernGauges());
        QVERIFY(!prefs.diesel() && !prefs.fahrenheit());
        QCOMPARE(prefs.speedCorrection(), 1.05f);
        QCOMPARE(prefs.timingCorrection(), std::int16_t(-3));
        prefs.setMph(false);
        QVERIFY(!prefs.mph());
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
