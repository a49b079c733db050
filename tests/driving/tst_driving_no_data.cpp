#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "driving/DrivingStates.h"
#include "driving/ui/EconBar.h"
#include "driving/ui/SpeedTrialWindow.h"
#include "driving/ui/TripComputerWindow.h"
#include "lang/Texts.h"
#include "platform/SettingsStore.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// How the data stops coming.
enum class Silence { FromTheStart, MidStream, LostLine, LostBeforeData };

// The main window connected to the simulated engine: 60 km/h, 3000 rpm, 2.5 ms injection.
struct Program {
    SimUnits sim{{"--ecu-part", "3F010", "--registers", "00-3A", "--value", "0B=1E", "--value", "00=00", "--value",
                  "01=F0", "--value", "14=00", "--value", "15=FA"}};
    MainWindow main;
    bool connect()
    {
        if (!sim.ready())
            return false;
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        main.connectEngine();
        return waitFor([&] { return main.ecuNo() == "3F010"; }, 8000);
    }
    // Makes the data stop as `silence` says, once the window shows what came (if anything).
    bool silence(Silence how)
    {
        if (how == Silence::MidStream)
            return sim.command("silent on");
        if (how == Silence::LostLine || how == Silence::LostBeforeData)
            return sim.pullCable();
        return true;
    }
};

// The notice of a window for which no data means `consequence`.
QString expectedNotice(Silence how, const QString &consequence)
{
    switch (how) {
    case Silence::FromTheStart:
        return "No data has come from the unit yet: " + consequence + ".";
    case Silence::MidStream:
        return "No data from the unit for 2 seconds: " + consequence + ".";
    case Silence::LostLine:
        return "The connection to the unit was lost: " + consequence + ".";
    case Silence::LostBeforeData:
        break;
    }
    return "The connection to the unit was lost before any data came: " + consequence + ".";
}

// No frame comes from the start: the unit answers, but streams nothing.
bool framelessFromTheStart(Silence how) { return how == Silence::FromTheStart || how == Silence::LostBeforeData; }

void addSilences()
{
    QTest::addColumn<int>("silence");
    QTest::newRow("silent unit") << int(Silence::FromTheStart);
    QTest::newRow("silent mid-stream") << int(Silence::MidStream);
    QTest::newRow("lost line") << int(Silence::LostLine);
    QTest::newRow("lost line before data") << int(Silence::LostBeforeData);
}

} // namespace

// The trip computer and the speed trial say when no data comes, and show no old or made-up
// figure as the current one meanwhile.
class DrivingNoDataTest : public QObject {
    Q_OBJECT
private slots:
    void trip_data() { addSilences(); }
    void trip()
    {
        QFETCH(int, silence);
        const auto how = Silence(silence);
        TestEnv env;
        Program p;
        QVERIFY(p.connect());
        if (framelessFromTheStart(how))
            QVERIFY(p.sim.command("frameless on"));
        p.main.controls().button(Button::Trip)->click();
        QVERIFY(waitFor([&] { return feature::find(DrivingStates::kTripWindow) != nullptr; }, 5000));
        auto *w = qobject_cast<TripComputerWindow *>(feature::find(DrivingStates::kTripWindow));
        QVERIFY(w);
        // Before any interval was measured, no current economy is made up.
        QCOMPARE(w->lblCurEcon()->text(), QString());
        QVERIFY(w->barFill()->isHidden());
        if (!framelessFromTheStart(how)) {
            QVERIFY(waitFor([&] { return !w->lblCurEcon()->text().isEmpty() && !w->barFill()->isHidden(); }, 5000));
            QCOMPARE(stallnotice::shown(w), QString());
        }
        QVERIFY(p.silence(how));
        const QString notice = expectedNotice(how, "the trip counts nothing until data comes");
        QVERIFY(waitFor([&] { return stallnotice::shown(w) == notice; }, 5000));
        QCOMPARE(w->lblCurEcon()->text(), QString());
        QVERIFY(w->barFill()->isHidden());
        const double distance = w->trip().totalDistance;
        QVERIFY(PictureFolder().save(w->grab(), QStringLiteral("TripNoData-%1").arg(QTest::currentDataTag())));
        if (how == Silence::LostLine || how == Silence::LostBeforeData) {
            // Still said once the link has left its stream, and nothing counts meanwhile.
            QVERIFY(waitFor([&] { return !p.main.link().streamWatch().watching(); }, 5000));
            QCOMPARE(stallnotice::shown(w), notice);
            QCOMPARE(w->trip().totalDistance, distance);
            return;
        }
        // Data again: the notice goes and the current economy comes back from new data.
        QVERIFY(p.sim.command(how == Silence::MidStream ? "silent off" : "frameless off"));
        QVERIFY(waitFor([&] { return stallnotice::shown(w).isEmpty(); }, 5000));
        QVERIFY(waitFor([&] { return !w->lblCurEcon()->text().isEmpty() && !w->barFill()->isHidden(); }, 5000));
        w->close();
    }

    void speedTrial_data() { addSilences(); }
    void speedTrial()
    {
        QFETCH(int, silence);
        const auto how = Silence(silence);
        TestEnv env;
        Program p;
        QVERIFY(p.connect());
        if (framelessFromTheStart(how))
            QVERIFY(p.sim.command("frameless on"));
        p.main.controls().button(Button::SpeedTrial)->click();
        QVERIFY(waitFor([&] { return feature::find(DrivingStates::kTrialWindow) != nullptr; }, 5000));
        auto *w = qobject_cast<SpeedTrialWindow *>(feature::find(DrivingStates::kTrialWindow));
        QVERIFY(w);
        QCOMPARE(w->lblSpeed()->text(), QString()); // no "0" for a car that may be moving
        if (!framelessFromTheStart(how)) {
            // Before Activate the box shows the streamed speed.
            QVERIFY(waitFor([&] { return w->lblSpeed()->text() == "60"; }, 5000));
            // Activated with the car moving: the run ends without a time, and the window keeps
            // saying why once it has disarmed.
            w->chcTime(0)->setChecked(true);
            w->btnStart()->click();
            QVERIFY(waitFor([&] { return !w->armed(); }, 5000));
            QCOMPARE(w->lblTime(0)->text(), QString());
            QVERIFY(!w->lblMsg()->isHidden());
            QCOMPARE(w->lblMsg()->text(), langText(texts::TrialAlreadyMoving));
            // Another speed comes, and the reason stays.
            w->lblSpeed()->clear();
            QVERIFY(waitFor([&] { return w->lblSpeed()->text() == "60"; }, 5000));
            QVERIFY(!w->lblMsg()->isHidden());
        }
        QVERIFY(p.silence(how));
        const QString notice = expectedNotice(how, "no speed is shown or timed until data comes");
        QVERIFY(waitFor([&] { return stallnotice::shown(w) == notice; }, 5000));
        QCOMPARE(w->lblSpeed()->text(), QString());
        QVERIFY(PictureFolder().save(w->grab(), QStringLiteral("SpeedTrialNoData-%1").arg(QTest::currentDataTag())));
        if (how == Silence::LostLine || how == Silence::LostBeforeData) {
            QVERIFY(waitFor([&] { return !p.main.link().streamWatch().watching(); }, 5000));
            QCOMPARE(stallnotice::shown(w), notice);
            QCOMPARE(w->lblSpeed()->text(), QString());
            return;
        }
        QVERIFY(p.sim.command(how == Silence::MidStream ? "silent off" : "frameless off"));
        QVERIFY(waitFor([&] { return stallnotice::shown(w).isEmpty() && w->lblSpeed()->text() == "60"; }, 5000));
        w->close();
    }
};

QTEST_MAIN(DrivingNoDataTest)
#include "tst_driving_no_data.moc"
