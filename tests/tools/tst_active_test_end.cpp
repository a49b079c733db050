#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/ActiveTestStates.h"
#include "tools/ui/ActiveTestWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// STOP and closing the active-test window in every state of a test's exchange, with the
// answer that ends the state late or lost, against a unit that takes whatever byte
// follows a test's code as its value (a 0x30 too): no test may ever run with a value
// the user did not choose, and a test that ran is stopped.

namespace {

constexpr int kBaseTiming = 1;

struct Rig {
    MainWindow window;
    explicit Rig(const QString &folder)
    {
        registerFeatureWindows();
        feature::registerWindow(ActiveTestStates::kWindow,
                                [this](QWidget *owner) { return new ActiveTestWindow(owner, &window.link(), &window); });
        settings::write("Comms", "ComPortAuto", "0");
        window.loadSettings(folder);
        window.show();
        window.connectEngine();
    }
    EcuLink &link() { return window.link(); }
    ReceiveState mode() { return window.link().state(); }
    ActiveTestWindow *activeTest() const { return qobject_cast<ActiveTestWindow *>(feature::find(ActiveTestStates::kWindow)); }
    // The window, opened from the main window again once the link is back in its idle stream.
    ActiveTestWindow *openActiveTest()
    {
        if (ActiveTestWindow *w = activeTest())
            return w;
        if (!waitFor([&] { return mode() == ConnectStates::kEngineIdle && window.buttonEnabled(Button::ActiveTest); }))
            return nullptr;
        window.controls().button(Button::ActiveTest)->click();
        return activeTest();
    }
};

// The answer that keeps the link in a state of the exchange: "@HH" answers to byte HH,
// "test-code" / "test-value" the echo of the test's code or value.
struct Case {
    const char *name;
    const char *answer;
    bool lost;
    ReceiveState state;
    int counter; // the list index in that state, -1: any
    bool runs;   // whether the test runs (with the user's value) before it ends
    int lateMs = 300;
    // The unit may still wait for the code or the value: nothing goes out, the user is asked
    // for an ignition cycle (which ends a test that runs), then presses Connect.
    bool ignition = false;
};

using T = ActiveTestStates;

const Case kCases[] = {
    {"stop answer late", "@30", false, T::kTestEntry, -1, false},
    {"0x0A's echo late", "@0A", false, T::kTestCommand, -1, true},
    {"0x0A's echo 1 s late", "@0A", false, T::kTestCommand, -1, true, 1000},
    // The unit may wait for the code: it gets the user's own (never a filler, which it would
    // take for a code), and its echo releases the user's value.
    {"0x0A's echo lost", "@0A", true, T::kTestCommand, -1, true},
    {"code's echo late", "test-code", false, T::kTestBytes, 0, true},
    {"code's echo 1 s late", "test-code", false, T::kTestBytes, 0, true, 1000},
    {"value's echo late", "test-value", false, T::kTestBytes, 1, true},
    {"value's echo 1 s late", "test-value", false, T::kTestBytes, 1, true, 1000},
    // The value lost on its way would be awaited still: it goes out once more, then nothing.
    {"value's echo lost", "test-value", true, T::kTestBytes, 1, true, 300, true},
    {"0x5A's echo late", "@5A", false, T::kListCommand, -1, true},
    {"0x5A's echo 1 s late", "@5A", false, T::kListCommand, -1, true, 1000},
    {"register's echo late", "@00", false, T::kListEcho, -1, true},
    // The unit took the code and waits for the value, but without the code's echo nothing
    // says so: the code may as well have been lost on its way, and the value would become
    // the code, a stop the value. Nothing goes out.
    {"code's echo lost", "test-code", true, T::kTestBytes, 0, false, 300, true},
};

} // namespace

class ActiveTestEndTest : public QObject {
    Q_OBJECT
private slots:
    void noUnchosenValue_data()
    {
        QTest::addColumn<bool>("realLine");
        QTest::addColumn<bool>("close");
        QTest::newRow("clean line, STOP") << false << false;
        QTest::newRow("clean line, close") << false << true;
        QTest::newRow("real line, STOP") << true << false;
        QTest::newRow("real line, close") << true << true;
    }
    void noUnchosenValue()
    {
        QFETCH(bool, realLine);
        QFETCH(bool, close);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(realLine ? SimLine::real() : SimLine{},
                     {"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", "80-8F", "--strict-value", "--late-ms",
                      "300", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig(QStringLiteral(TORVANE_BINARY_DIR));
        QVERIFY(waitFor([&] { return rig.window.ecuNo() == "3F010"; }));
        env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle))
                sim.command("ignition");
            return msgbox::Answer::Ok;
        };

        for (const Case &c : kCases) {
            const QString name = QString::fromLatin1(c.name);
            ActiveTestWindow *w = rig.openActiveTest();
            QVERIFY2(w, qPrintable(name));
            w->list(kBaseTiming)->setCurrentIndex(w->list(kBaseTiming)->findText("+5"));
            const int mark = SimUnits::traceLines(trace);
            QVERIFY(sim.command(QStringLiteral("late-ms %1").arg(c.lateMs)));
            QVERIFY(sim.command(QString::fromLatin1(c.lost ? "drop " : "late ") + QString::fromLatin1(c.answer)));
            w->startButton(kBaseTiming)->click();
            const auto inState = [&] { return rig.mode() == c.state && (c.counter < 0 || rig.link().chain().listIndex() == c.counter); };
            QVERIFY2(waitFor(inState), qPrintable(name));
            if (close) {
                w->close();
                QVERIFY(waitFor([&] { return !rig.activeTest(); }));
            } else {
                w->stopButton(kBaseTiming)->click();
            }
            // STOP restarts the display registers' stream (left running, no display open); a
            // close returns to the idle stream.
            const ReceiveState settled = close ? ReceiveState(ConnectStates::kEngineIdle) : EcuLink::kStopped;
            if (c.ignition) {
                QVERIFY2(waitFor([&] { return !env.messages->messages.empty() && !rig.link().ending(); }), qPrintable(name));
                QCOMPARE(env.messages->messages.front().text, langText(texts::LinkIgnitionCycle));
                env.messages->messages.clear();
                QVERIFY(sim.answersNormal());
                const QStringList expected = c.runs ? QStringList{"test 82 05 never stopped"} : QStringList{};
                QVERIFY2(SimUnits::testsRun(trace, mark) == expected,
                         qPrintable(name + ": " + SimUnits::testsRun(trace, mark).join(", ")));
                if (ActiveTestWindow *open = rig.activeTest())
                    open->close();
                QVERIFY(waitFor([&] { return !rig.activeTest(); }));
                rig.window.connectEngine();
                QVERIFY2(waitFor([&] { return rig.window.ecuNo() == "3F010" && rig.mode() == ConnectStates::kEngineIdle; }),
                         qPrintable(name));
                continue;
            }
            QVERIFY2(waitFor([&] { return !rig.link().ending() && rig.mode() == settled; }),
                     qPrintable(name + QStringLiteral(": state %1").arg(QLatin1String(rig.mode().name()))));
            QVERIFY(sim.answersNormal());
            const QStringList expected = c.runs ? QStringList{"test 82 05"} : QStringList{};
            QVERIFY2(SimUnits::testsRun(trace, mark) == expected,
                     qPrintable(name + ": " + SimUnits::testsRun(trace, mark).join(", ")));
        }
    }

    // The unit echoes the test's code twice (82 82), the copy right after the first or a while
    // later (it holds back the value's echo meanwhile): the second copy is no answer to the
    // value, so the test runs with the user's value and the display list follows, no byte
    // refused and no stop in between.
    void doubledCodeEcho_data()
    {
        QTest::addColumn<int>("gapMs");
        for (int ms : {0, 300, 1500})
            QTest::addRow("copy %d ms later", ms) << ms;
    }
    void doubledCodeEcho()
    {
        QFETCH(int, gapMs);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", "80-8F", "--strict-value",
                      "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig(QStringLiteral(TORVANE_BINARY_DIR));
        QVERIFY(waitFor([&] { return rig.window.ecuNo() == "3F010"; }));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("refused")));
        ActiveTestWindow *w = rig.openActiveTest();
        QVERIFY(w);
        w->list(kBaseTiming)->setCurrentIndex(w->list(kBaseTiming)->findText("+5"));
        const int mark = SimUnits::traceLines(trace);
        const qsizetype before = SimUnits::received(trace).size();
        QVERIFY(sim.duplicateAnswerTo(0x82, gapMs));
        w->startButton(kBaseTiming)->click();
        QVERIFY(waitFor([&] { return SimUnits::testsRun(trace, mark).value(0).startsWith("test 82 05"); }));
        // The display list's registers and its stream follow the value.
        QVERIFY(waitFor([&] {
            return SimUnits::received(trace).mid(before).contains(QByteArray::fromHex("0A82055A"));
        }));
        QVERIFY(waitFor([&] { return rig.mode() == EcuLink::kStopped && !rig.link().ending(); }));
        const QByteArray after = SimUnits::received(trace).mid(before);
        const qsizetype value = after.indexOf(QByteArray::fromHex("0A8205"));
        QVERIFY2(value >= 0 && !after.mid(value).contains(char(0x30)), after.toHex(' ').constData());
        QVERIFY(sim.answersNormal());
    }
};

QTEST_MAIN(ActiveTestEndTest)
#include "tst_active_test_end.moc"
