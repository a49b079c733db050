#include "app/StartupSettings.h"
#include "common/ui/FeatureWindows.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/UnitWindowsByName.h"
#include "support/WindowsByName.h"
#include "units/HicasAirBagChains.h"
#include "units/UnitFunctions.h"
#include "units/ui/HicasActiveTestWindow.h"

#include <QTest>

// Closing the HICAS active-test window in every state of the simulated drive's exchange,
// with the answer that ends the state late or lost: the unit runs no test with a value
// other than the drive's own 01, and a test that ran is stopped by the reconnect.

namespace {

struct Rig : LinkRig {
    UnitFunctions units{link, link, view, unitWindowsByName([this](const QString &n, bool show) { return host.lookup(n, show); }), [this] { connect.connectHicas(); }, {}};
    Rig()
    {
        feature::registerWindow(HicasAirBagChains::kHicasActiveTestWindow,
                                [this](QWidget *o) { return new HicasActiveTestWindow(o, &units); });
    }
    ~Rig() { delete feature::find(HicasAirBagChains::kHicasActiveTestWindow); }
    bool idle() const { return view.controlEnabled(UnitControl::HicasFunctions) && link.state() == ConnectStates::kHicasIdle && !link.ending(); }
};

struct Case {
    const char *name;
    const char *answer; // "@HH": answers to byte HH; "test-code" / "test-value": the drive's two echoes
    bool lost;
    ReceiveState state;
    bool runs;
    // The unit may still wait for the drive's number or value (each lost on its way would be
    // awaited still, and the bytes are the same): nothing more goes out, the user is asked for
    // an ignition cycle (which ends a test that runs), then connects.
    bool ignition = false;
};

using C = HicasAirBagChains;

const Case kCases[] = {
    {"stop answer late", "@30", false, C::kHicasTestStop, false},
    {"0x0A's echo late", "@0A", false, C::kHicasTestCommand, true},
    {"0x0A's echo lost", "@0A", true, C::kHicasTestCommand, true},
    {"test number's echo late", "test-code", false, C::kHicasTestRegister, true},
    {"test number's echo lost", "test-code", true, C::kHicasTestRegister, true, true},
    {"value's echo late", "test-value", false, C::kHicasTestValue, true},
    {"value's echo lost", "test-value", true, C::kHicasTestValue, true, true},
};

} // namespace

class SimulatedDriveEndTest : public QObject {
    Q_OBJECT
private slots:
    void noUnchosenValue_data()
    {
        QTest::addColumn<bool>("realLine");
        QTest::newRow("clean line") << false;
        QTest::newRow("real line") << true;
    }
    void noUnchosenValue()
    {
        QFETCH(bool, realLine);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(realLine ? SimLine::real() : SimLine{}, {"--late-ms", "300", "--trace", trace});
        QVERIFY(sim.ready());
        startup::writeDefaults("/opt");
        settings::write("Comms", "ComPortAuto", "0");
        Rig rig;
        startup::StatusPanels panels;
        QVERIFY(startup::readPreferences(panels, rig.view.prefs));
        buildEngineCatalogue(rig.view.prefs, rig.view.selections);
        rig.connect.connectHicas();
        QVERIFY(waitFor([&] { return rig.idle(); }));
        env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle))
                sim.command("ignition");
            return msgbox::Answer::Ok;
        };

        for (const Case &c : kCases) {
            const QString name = QString::fromLatin1(c.name);
            QVERIFY2(waitFor([&] { return rig.idle(); }), qPrintable(name));
            rig.units.showHicasActiveTest();
            auto *w = qobject_cast<HicasActiveTestWindow *>(feature::find(HicasAirBagChains::kHicasActiveTestWindow));
            QVERIFY2(w, qPrintable(name));
            const int mark = SimUnits::traceLines(trace);
            QVERIFY(sim.command(QString::fromLatin1(c.lost ? "drop " : "late ") + QString::fromLatin1(c.answer)));
            w->startSimulatedDrive();
            QVERIFY2(waitFor([&] { return rig.link.state() == c.state; }), qPrintable(name));
            w->close();
            QVERIFY(waitFor([&] { return !feature::find(HicasAirBagChains::kHicasActiveTestWindow); }));
            if (c.ignition) {
                QVERIFY2(waitFor([&] { return !env.messages->messages.empty() && !rig.link.ending(); }), qPrintable(name));
                QCOMPARE(env.messages->messages.front().text, langText(texts::LinkIgnitionCycle));
                env.messages->messages.clear();
                QVERIFY(sim.answersNormal());
                QVERIFY2(SimUnits::testsRun(trace, mark) == QStringList{"hicas test 01 01 never stopped"},
                         qPrintable(name + ": " + SimUnits::testsRun(trace, mark).join(", ")));
                rig.connect.connectHicas();
                continue;
            }
            QVERIFY2(waitFor([&] { return rig.idle(); }),
                     qPrintable(name + QStringLiteral(": state %1").arg(QLatin1String(rig.link.state().name()))));
            QVERIFY(sim.answersNormal());
            const QStringList expected = c.runs ? QStringList{"hicas test 01 01"} : QStringList{};
            QVERIFY2(SimUnits::testsRun(trace, mark) == expected,
                     qPrintable(name + ": " + SimUnits::testsRun(trace, mark).join(", ")));
        }
    }
};

QTEST_MAIN(SimulatedDriveEndTest)
#include "tst_simulated_drive_end.moc"
