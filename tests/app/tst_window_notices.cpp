#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "link/UnitIdScan.h"
#include "link/ui/UnitIdScanWindow.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/TestShard.h"
#include "support/WaitFor.h"
#include "tools/ActiveTestStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/SelfDiagStates.h"
#include "tools/ui/ActiveTestWindow.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/RomReadWindow.h"
#include "units/HicasAirBagChains.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

// What a function window shows when the link can no longer carry its work: after the ignition
// question (answered Cancel, or OK until Connect), across a Connect to the same unit, and when
// a request it queued is dropped; and its own notice of a missing answer. Against the
// simulated units over a pseudo-terminal, with a transcript of what they received.

namespace {

enum class Unit { Engine, Hicas, AirBag };

struct Program {
    Program()
    {
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        QObject::connect(main.statusBar(), &QStatusBar::messageChanged,
                         [this](const QString &text) { statusTexts << text; });
    }
    EcuLink &link() { return main.link(); }
    bool identified(Unit unit)
    {
        if (link().ending())
            return false;
        switch (unit) {
        case Unit::Engine: return main.ecuNo() == "3F010" && link().state() == ConnectStates::kEngineIdle;
        case Unit::Hicas:
            return main.ecuNoHICAS() == "4N100" && link().state() == ConnectStates::kHicasIdle &&
                   main.buttonEnabled(Button::SelfDiagHICAS);
        case Unit::AirBag:
            return main.buttonEnabled(Button::SelfDiagAirBag) && link().state() == ConnectStates::kAirBagIdle;
        }
        return false;
    }
    void connect(Unit unit)
    {
        main.controls()
            .button(unit == Unit::Engine  ? Button::ConnectEngine
                    : unit == Unit::Hicas ? Button::ConnectHICAS
                                          : Button::ConnectAirBag)
            ->click();
    }
    QString status() const { return main.statusBar()->currentMessage(); }
    // The scan window as the communication settings dialog opens it.
    UnitIdScanWindow *scanWindow()
    {
        return new UnitIdScanWindow(main.link(), main, [this] { main.connectEngine(); }, &main);
    }
    MainWindow main;
    QStringList statusTexts;
};

struct Rig {
    TestEnv env;
    QString trace = env.folder() + "/trace.txt";
    SimUnits sim{{"--ecu-part", "3F010", "--registers", "00-3A", "--hicas-part", "4N100", "--codes-airbag", "41",
                  "--trace", trace}};
    Program p;
    bool connected(Unit unit)
    {
        if (!sim.ready())
            return false;
        p.connect(unit);
        return waitFor([&] { return p.identified(unit); });
    }
};

// Every control of the window is off: only its close is left.
bool controlsOff(QWidget *w)
{
    for (QWidget *c : w->findChildren<QWidget *>())
        if ((qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c)) &&
            c->isEnabled())
            return false;
    return true;
}

// Waits until nothing more reaches the units for a while and the link rests.
bool lineQuiet(const QString &trace, const EcuLink &link, int quietMs = 300)
{
    int lines = SimUnits::traceLines(trace);
    QElapsedTimer still;
    still.start();
    return waitFor([&] {
        const int now = SimUnits::traceLines(trace);
        if (now != lines) {
            lines = now;
            still.restart();
        }
        return !link.ending() && still.elapsed() >= quietMs;
    });
}

// An exchange whose command's answer is lost, and whose next argument is a byte the unit would
// take for a command: its end can neither complete it nor send anything, and asks for the
// ignition cycle (as an address watch of F0F0 whose read command goes unanswered). The window's
// own chain ends first, as any new exchange ends it.
// A state no handler takes.
enum class UnhandledStep { kNoHandler };
constexpr const char *receiveChainName(UnhandledStep) { return "unhandled"; }
using enum UnhandledStep;
void endStuck(Program &p, SimUnits &sim)
{
    QVERIFY(sim.command("drop @C9"));
    EcuLink *link = &p.link();
    link->endChain([link] {
        link->sendData(0xC9, kNoHandler, 1, {0xF0, 0xF0});
        link->endChain();
    });
}

struct WindowRow {
    const char *name;
    Unit unit;
    Button button;
    QString window;
};

const QList<WindowRow> &windowRows()
{
    using C = HicasAirBagChains;
    static const QList<WindowRow> rows{
        {"active test", Unit::Engine, Button::ActiveTest, ActiveTestStates::kWindow},
        {"ROM read", Unit::Engine, Button::RomData, memread::kRomDataWindow},
        {"address watch", Unit::Engine, Button::AddressWatch, memread::kAddressWatchWindow},
        {"map trace", Unit::Engine, Button::MapTrace, QStringLiteral("MapTraceWindow")},
        {"engine codes", Unit::Engine, Button::SelfDiag, SelfDiagStates::kWindow},
        {"data display", Unit::Engine, Button::DataDisplay, QStringLiteral("ClassicDataDisplay")},
        {"HICAS active test", Unit::Hicas, Button::ActiveTestHICAS, C::kHicasActiveTestWindow},
        {"HICAS codes", Unit::Hicas, Button::SelfDiagHICAS, C::kHicasCodesWindow},
        {"air-bag codes", Unit::AirBag, Button::SelfDiagAirBag, C::kAirBagCodesWindow},
        {"air-bag number", Unit::AirBag, Button::DiscNoAirBag, C::kDiscNumberWindow},
    };
    return rows;
}

} // namespace

class WindowNoticesTest : public QObject {
    Q_OBJECT
private slots:
    // The ignition question with each function window open. Cancel: the window offers only its
    // close and says why, the main window says what to do; OK: the window and the main window
    // say to press Connect. Either way closing the window sends nothing, and Connect (after the
    // ignition cycle) closes what is left and connects.
    void ignitionQuestion_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("confirmed");
        for (int i = 0; i < windowRows().size(); ++i)
            for (bool ok : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(windowRows()[i].name) + (ok ? ", OK" : ", Cancel")))
                    << i << ok;
    }
    void ignitionQuestion()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(int, row);
        QFETCH(bool, confirmed);
        const WindowRow &r = windowRows()[row];
        Rig rig;
        Program &p = rig.p;
        QVERIFY(rig.connected(r.unit));
        p.main.controls().button(r.button)->click();
        QVERIFY(waitFor([&] { return feature::find(r.window) != nullptr; }));
        QPointer<QWidget> w = feature::find(r.window);
        QVERIFY(waitFor([&] { return !p.link().ending(); }));

        int asked = 0;
        bool toldWhileAsked = false;
        rig.env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text != langText(texts::LinkIgnitionCycle))
                return msgbox::Answer::Ok;
            // The window says why it offers nothing while the question is open.
            if (++asked == 1)
                toldWhileAsked = w && stallnotice::shown(w) == langText(texts::WindowIgnitionNeeded) && controlsOff(w);
            if (asked == 1 && !confirmed)
                return msgbox::Answer::Cancel;
            rig.sim.command("ignition"); // the user switches the ignition off and on, then answers OK
            return msgbox::Answer::Ok;
        };
        endStuck(p, rig.sim);
        QVERIFY(waitFor([&] { return asked == 1 && !p.link().ending(); }));
        QVERIFY(toldWhileAsked);
        QVERIFY(w);
        QVERIFY(controlsOff(w));
        if (confirmed) {
            QCOMPARE(stallnotice::shown(w), langText(texts::WindowPressConnect));
            QCOMPARE(p.status(), langText(texts::LinkPressConnect));
        } else {
            QCOMPARE(stallnotice::shown(w), langText(texts::WindowIgnitionNeeded));
            QCOMPARE(p.status(), langText(texts::LinkIgnitionNeeded));
        }
        QVERIFY(!p.main.buttonEnabled(r.button));
        QVERIFY(p.main.buttonEnabled(Button::ConnectEngine));
        QVERIFY(PictureFolder().save(w->grab(), QString::fromLatin1(r.name).replace(' ', '-') +
                                                    (confirmed ? "-press-connect" : "-ignition")));

        // Nothing goes out: not from the window's controls (off), nor from its close.
        QVERIFY(lineQuiet(rig.trace, p.link()));
        const QByteArray before = SimUnits::received(rig.trace);
        w->close();
        QVERIFY(lineQuiet(rig.trace, p.link()));
        QCOMPARE(SimUnits::received(rig.trace).toHex(' '), before.toHex(' '));
        QCOMPARE(asked, 1);

        // Connect asks where the unit may still wait (the user cycles the ignition), and connects.
        p.connect(r.unit);
        QVERIFY(waitFor([&] { return p.identified(r.unit); }));
        QCOMPARE(asked, confirmed ? 1 : 2);
        QVERIFY(p.status() != langText(texts::LinkPressConnect) && p.status() != langText(texts::LinkIgnitionNeeded));
    }

    // The function windows left open across a Connect to the same unit: Connect ends each
    // one's exchange and closes it (a read says where its bytes are); the unit runs nothing
    // more than it was asked, and the function opens a fresh, working window.
    void connectSameUnit_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("active test running") << "active test";
        QTest::newRow("address watch watching") << "address watch";
        QTest::newRow("ROM read reading") << "ROM read";
    }
    void connectSameUnit()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(QString, what);
        Rig rig;
        Program &p = rig.p;
        QVERIFY(rig.connected(Unit::Engine));
        const int mark = SimUnits::traceLines(rig.trace);
        QString name;
        if (what == "active test") {
            name = ActiveTestStates::kWindow;
            p.main.controls().button(Button::ActiveTest)->click();
            auto *w = qobject_cast<ActiveTestWindow *>(feature::find(name));
            QVERIFY(w);
            w->list(1)->setCurrentIndex(w->list(1)->findText("+5"));
            w->startButton(1)->click();
            QVERIFY(waitFor([&] { return SimUnits::testsRun(rig.trace, mark).size() == 1; }));
        } else if (what == "address watch") {
            name = memread::kAddressWatchWindow;
            p.main.controls().button(Button::AddressWatch)->click();
            QVERIFY(waitFor([&] { return feature::find(name) != nullptr; }));
            auto *w = qobject_cast<AddressWatchWindow *>(feature::find(name));
            w->start();
            QVERIFY(waitFor([&] { return !w->lblCur(0)->text().isEmpty(); }));
        } else {
            name = memread::kRomDataWindow;
            p.main.controls().button(Button::RomData)->click();
            QVERIFY(waitFor([&] { return feature::find(name) != nullptr; }));
            auto *w = qobject_cast<RomReadWindow *>(feature::find(name));
            w->txtPath()->setText(rig.env.folder() + "/rom.bin");
            w->txtStart()->setText("0000");
            w->txtEnd()->setText("7FFF");
            w->startRead();
            QVERIFY(waitFor([&] { return w->prgBar()->value() >= 32; }));
        }
        QPointer<QWidget> w = feature::find(name);
        p.connect(Unit::Engine);
        QVERIFY(waitFor([&] { return p.identified(Unit::Engine); }));
        QVERIFY(!w); // closed: it shows nothing that is no longer true
        QVERIFY(!feature::find(name));
        for (const QString &d : SimUnits::actions(rig.trace, mark))
            QVERIFY2(d == "test 82 05" || d.startsWith("memory read ") || (d.startsWith("test ") && d.endsWith(" 30")),
                     qPrintable(d));
        if (what == "ROM read") {
            bool told = false;
            for (const RecordedMessage &m : rig.env.messages->messages)
                told = told || m.text.contains(rig.env.folder() + "/rom.bin.part");
            QVERIFY(told);
        }
        // The function works again, in a window of its own.
        QVERIFY(waitFor([&] { return p.main.buttonEnabled(Button::AddressWatch); }));
        p.main.controls().button(Button::AddressWatch)->click();
        QVERIFY(waitFor([&] { return feature::find(memread::kAddressWatchWindow) != nullptr; }));
        auto *watch = qobject_cast<AddressWatchWindow *>(feature::find(memread::kAddressWatchWindow));
        QVERIFY(watch->btnStart()->isEnabled());
        watch->start();
        QVERIFY(waitFor([&] { return !watch->lblCur(0)->text().isEmpty(); }));
    }

    // A request queued behind an ending exchange, dropped because the unit-id scan takes the
    // link over meanwhile: the window says its work has ended, shows no test running, and its
    // request never reaches the unit.
    void queuedRequestDropped()
    {
        TORVANE_SHARDED_ROW();
        Rig rig;
        Program &p = rig.p;
        QVERIFY(rig.connected(Unit::Engine));
        p.main.controls().button(Button::ActiveTest)->click();
        auto *w = qobject_cast<ActiveTestWindow *>(feature::find(ActiveTestStates::kWindow));
        QVERIFY(w);
        w->list(1)->setCurrentIndex(w->list(1)->findText("+5"));
        w->startButton(1)->click();
        QVERIFY(waitFor([&] { return SimUnits::testsRun(rig.trace).size() == 1; }));
        QVERIFY(waitFor([&] { return !p.link().ending() && p.link().state() == EcuLink::kStopped; }));
        const int mark = SimUnits::traceLines(rig.trace);
        // A slow unit: STOP's end takes a while, and the next START waits behind it.
        QVERIFY(rig.sim.command("late-ms 800"));
        QVERIFY(rig.sim.command("late @30"));
        w->stopButton(1)->click();
        QVERIFY(p.link().ending());
        w->startButton(1)->click();
        QCOMPARE(w->runningTest(), 1); // shown running, its request queued
        // The scan starts while the test's request waits for the end.
        UnitIdScan::setDefaultRange({0xF0, 0xF0});
        QPointer<UnitIdScanWindow> finder = p.scanWindow();
        finder->show();
        finder->iniECUfind();
        QVERIFY(waitFor([&] { return !finder->scanning(); }));
        QVERIFY(rig.sim.answersNormal());
        QCOMPARE(w->runningTest(), -1);
        QVERIFY(controlsOff(w));
        QCOMPARE(stallnotice::shown(w), langText(texts::WindowLinkTakenOver));
        QVERIFY(PictureFolder().save(w->grab(), "active-test-taken-over"));
        QCOMPARE(SimUnits::testsRun(rig.trace, mark), QStringList());
        finder->close(); // reconnects the engine: the window left open goes
        QVERIFY(waitFor([&] { return p.identified(Unit::Engine); }));
        QVERIFY(!feature::find(ActiveTestStates::kWindow));
        QCOMPARE(SimUnits::testsRun(rig.trace, mark), QStringList());
        UnitIdScan::setDefaultRange({});
    }

    // The unit-id scan has taken the link over from each function window: once it has run,
    // closing the window it ended sends nothing (no stop, no reconnect of its unit) until a
    // Connect; the scan window's close then connects the engine.
    void closeAfterScan_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < windowRows().size(); ++i)
            QTest::newRow(windowRows()[i].name) << i;
    }
    void closeAfterScan()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(int, row);
        const WindowRow &r = windowRows()[row];
        Rig rig;
        Program &p = rig.p;
        QVERIFY(rig.connected(r.unit));
        p.main.controls().button(r.button)->click();
        QVERIFY(waitFor([&] { return feature::find(r.window) != nullptr; }));
        QPointer<QWidget> w = feature::find(r.window);
        QVERIFY(waitFor([&] { return !p.link().ending(); }));
        UnitIdScan::setDefaultRange({0xF0, 0xF0});
        QPointer<UnitIdScanWindow> finder = p.scanWindow();
        finder->show();
        finder->iniECUfind();
        UnitIdScan::setDefaultRange({});
        QVERIFY(waitFor([&] { return !finder->scanning(); }));
        QVERIFY(w);
        QVERIFY(controlsOff(w));
        QCOMPARE(stallnotice::shown(w), langText(texts::WindowLinkTakenOver));

        QVERIFY(lineQuiet(rig.trace, p.link()));
        const QByteArray before = SimUnits::received(rig.trace);
        w->close();
        QVERIFY(lineQuiet(rig.trace, p.link()));
        QCOMPARE(SimUnits::received(rig.trace).toHex(' '), before.toHex(' '));

        finder->close();
        QVERIFY(waitFor([&] { return p.identified(Unit::Engine); }));
    }

    // Find ECU declined at the ignition question, then the Connect of the scanner's close
    // answered OK after the ignition cycle: the main window does not ask for the Connect that
    // runs, and the engine connects.
    void connectAfterDeclinedScan()
    {
        Rig rig;
        Program &p = rig.p;
        QVERIFY(rig.sim.ready());
        settings::write("Comms", "UnitMayAwaitValue", "1");
        int asked = 0;
        rig.env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text != langText(texts::LinkIgnitionCycle))
                return msgbox::Answer::Ok;
            return ++asked == 1 ? msgbox::Answer::Cancel : msgbox::Answer::Ok;
        };
        UnitIdScan::setDefaultRange({0xF0, 0xF0});
        QPointer<UnitIdScanWindow> finder = p.scanWindow();
        finder->show();
        finder->iniECUfind();
        UnitIdScan::setDefaultRange({});
        QVERIFY(waitFor([&] { return asked == 1 && !finder->scanning(); }));
        QCOMPARE(SimUnits::received(rig.trace), QByteArray());
        finder->close();
        QVERIFY(waitFor([&] { return p.identified(Unit::Engine); }));
        QCOMPARE(asked, 2);
        QVERIFY(!p.statusTexts.contains(langText(texts::LinkPressConnect)));
    }

    // A missing answer while a test starts: the active test window says so across its top
    // (the main window's status bar lies under it), that the test may not run, and what ends
    // the wait; STOP ends it.
    void activeTestNoAnswer()
    {
        TORVANE_SHARDED_ROW();
        Rig rig;
        Program &p = rig.p;
        QVERIFY(rig.connected(Unit::Engine));
        p.main.controls().button(Button::ActiveTest)->click();
        auto *w = qobject_cast<ActiveTestWindow *>(feature::find(ActiveTestStates::kWindow));
        QVERIFY(w);
        w->list(1)->setCurrentIndex(w->list(1)->findText("+5"));
        QVERIFY(rig.sim.command("silent on"));
        w->startButton(1)->click();
        QVERIFY(waitFor([&] { return !stallnotice::shown(w).isEmpty(); }));
        QCOMPARE(stallnotice::shown(w), langText(texts::ActTestNoAnswer));
        QVERIFY(PictureFolder().save(w->grab(), "active-test-no-answer"));
        QVERIFY(rig.sim.command("silent off"));
        w->stopButton(1)->click();
        QVERIFY(waitFor([&] { return stallnotice::shown(w).isEmpty() && !p.link().ending(); }));
    }

    // The address watch's own end gets stuck (its read command unanswered before the address F0F0):
    // the "Connect ends the wait" notice never shows before the ignition question, whose default
    // answer sends nothing (checked with the real box in the layout test).
    void noWaitNoticeBeforeQuestion()
    {
        TORVANE_SHARDED_ROW();
        Rig rig;
        Program &p = rig.p;
        settings::write("AdrWatch", "Address1", "F0F0");
        QVERIFY(rig.connected(Unit::Engine));
        p.main.controls().button(Button::AddressWatch)->click();
        QVERIFY(waitFor([&] { return feature::find(memread::kAddressWatchWindow) != nullptr; }));
        auto *w = qobject_cast<AddressWatchWindow *>(feature::find(memread::kAddressWatchWindow));
        QVERIFY(rig.sim.command("drop @C9"));
        bool asked = false;
        bool safeDefault = false;
        QStringList statusAtQuestion;
        QString windowAtQuestion;
        rig.env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle)) {
                asked = true;
                statusAtQuestion = p.statusTexts;
                windowAtQuestion = stallnotice::shown(w);
                safeDefault = m.buttons == msgbox::Buttons::OkCancelDefaultCancel;
            }
            return msgbox::Answer::Cancel;
        };
        w->start();
        QVERIFY(waitFor([&] { return p.link().state() == memread::kAddressWatchStart; }));
        w->stop();
        QVERIFY(waitFor([&] { return asked; }));
        QVERIFY(safeDefault);
        QVERIFY2(!statusAtQuestion.contains(langText(texts::LinkNoAnswer)), qPrintable(statusAtQuestion.join(" | ")));
        testwait::pauseMs(500); // an absence: a notice held back for the end would show by now
        QVERIFY(!p.statusTexts.contains(langText(texts::LinkNoAnswer)));
        QCOMPARE(windowAtQuestion, langText(texts::WindowIgnitionNeeded));
        QVERIFY(controlsOff(w));
    }
};

QTEST_MAIN(WindowNoticesTest)
#include "tst_window_notices.moc"
