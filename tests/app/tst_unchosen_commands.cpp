#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/ActiveTestStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/SelfDiagStates.h"
#include "tools/ui/ActiveTestWindow.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/RomReadWindow.h"
#include "tools/ui/EngineCodesWindow.h"
#include "units/HicasAirBagChains.h"
#include "units/ui/HicasActiveTestWindow.h"
#include "units/ui/AirBagCodesWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

// Connect (each unit), STOP, the window's close and the main window's close pressed in the
// states of each command chain, with the answer that ends the state late (a slow line) or
// lost: from the units' transcript, no test ran, no code was cleared and no memory was read
// other than what the user asked for. A window of one unit never commands another.

namespace {

enum class Unit { Engine, Hicas, AirBag };
enum class Action { Connect, ConnectHicas, ConnectAirBag, Stop, CloseWindow, CloseMain };

struct Program {
    Program()
    {
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("AdrWatch", "Address1", "0012");
        settings::write("AdrWatch", "Address2", "1234");
        settings::write("AdrWatch", "Address3", "00FF");
        registerFeatureWindows();
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
    }
    EcuLink &link() { return main.link(); }
    bool identified(Unit unit)
    {
        if (link().ending())
            return false;
        switch (unit) {
        case Unit::Engine:
            return main.ecuNo() == "3F010" && link().ReadMode == ConnectStates::kEngineIdle;
        case Unit::Hicas:
            return main.ecuNoHICAS() == "4N100" && link().ReadMode == ConnectStates::kHicasIdle
                   && main.buttonEnabled(Button::SelfDiagHICAS);
        case Unit::AirBag:
            return main.buttonEnabled(Button::SelfDiagAirBag) && link().ReadMode == ConnectStates::kAirBagIdle;
        }
        return false;
    }
    void connect(Unit unit)
    {
        main.controls()
            .button(unit == Unit::Engine ? Button::Connect : unit == Unit::Hicas ? Button::ConnectHICAS
                                                                                 : Button::ConnectAirbag)
            ->click();
    }
    MainWindow main;
};

template <class W>
W *window(const QString &name)
{
    return qobject_cast<W *>(feature::find(name));
}

// One command chain: its unit, its window, how it starts and stops, and what the user asks for.
struct Chain {
    const char *name;
    Unit unit;
    QString window;
    std::function<bool(Program &, const QString &folder)> open; // opens the window, ready to start
    std::function<void(Program &)> start;
    std::function<void(Program &)> stop; // empty: no STOP
    QStringList allowed;                 // what the unit may do: what the user asked for
};

const QString kTestWindow = ActiveTestStates::kWindow;
// The unit runs a test on a stop byte or a wake-up's 0xFF taken for its code, as on any other.
const QString kAdjust = QStringLiteral("30,80-8F,FF");

// The line of the trace where the next wake-up begins (its first 0xFF received), from `from` on.
int wakeUpLine(const QString &trace, int from)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].simplified().endsWith(" RX FF"))
            return i;
    return -1;
}
constexpr int kBaseTiming = 1;

const QList<Chain> &chains()
{
    static const QList<Chain> list{
        {"active test", Unit::Engine, kTestWindow,
         [](Program &p, const QString &) {
             p.main.controls().button(Button::ActiveTest)->click();
             auto *w = window<ActiveTestWindow>(kTestWindow);
             if (w)
                 w->list(kBaseTiming)->setCurrentIndex(w->list(kBaseTiming)->findText("+5"));
             return w != nullptr;
         },
         [](Program &) { window<ActiveTestWindow>(kTestWindow)->startButton(kBaseTiming)->click(); },
         [](Program &) { window<ActiveTestWindow>(kTestWindow)->stopButton(kBaseTiming)->click(); },
         {"test 82 05"}},
        {"simulated drive", Unit::Hicas, HicasAirBagChains::kActiveTestHICAS,
         [](Program &p, const QString &) {
             p.main.controls().button(Button::ActiveTestHICAS)->click();
             return window<HicasActiveTestWindow>(HicasAirBagChains::kActiveTestHICAS) != nullptr;
         },
         [](Program &) { window<HicasActiveTestWindow>(HicasAirBagChains::kActiveTestHICAS)->startSimulatedDrive(); },
         {},
         {"hicas test 01 01"}},
        {"ROM read", Unit::Engine, memread::kRomDataWindow,
         [](Program &p, const QString &folder) {
             p.main.controls().button(Button::RomData)->click();
             if (!waitFor([] { return window<RomReadWindow>(memread::kRomDataWindow) != nullptr; }))
                 return false;
             auto *w = window<RomReadWindow>(memread::kRomDataWindow);
             // A fresh file each time: the read asks before it replaces one (or a .part) an earlier row left.
             QFile::remove(folder + "/rom.bin");
             QFile::remove(folder + "/rom.bin.part");
             w->txtPath()->setText(folder + "/rom.bin");
             w->txtStart()->setText("1000");
             w->txtEnd()->setText("100F");
             return true;
         },
         [](Program &) { window<RomReadWindow>(memread::kRomDataWindow)->startRead(); },
         {},
         [] {
             QStringList reads;
             for (int a = 0x1000; a <= 0x100F; ++a)
                 reads << QStringLiteral("memory read ") + QStringLiteral("%1").arg(a, 4, 16, QLatin1Char('0')).toUpper();
             return reads;
         }()},
        {"address watch", Unit::Engine, memread::kAdrWatchWindow,
         [](Program &p, const QString &) {
             p.main.controls().button(Button::AdrWatch)->click();
             return waitFor([] { return window<AddressWatchWindow>(memread::kAdrWatchWindow) != nullptr; });
         },
         [](Program &) { window<AddressWatchWindow>(memread::kAdrWatchWindow)->start(); },
         [](Program &) { window<AddressWatchWindow>(memread::kAdrWatchWindow)->stop(); },
         {"memory read 0012", "memory read 1234", "memory read 00FF"}},
        {"engine clear", Unit::Engine, SelfDiagStates::kWindow,
         [](Program &p, const QString &) {
             p.main.controls().button(Button::SelfDiag)->click();
             return waitFor([] {
                 auto *w = window<EngineCodesWindow>(SelfDiagStates::kWindow);
                 return w && w->btnReset()->isEnabled();
             });
         },
         [](Program &) { window<EngineCodesWindow>(SelfDiagStates::kWindow)->btnReset()->click(); },
         {},
         {"codes cleared: engine"}},
    };
    return list;
}

const Chain &chain(const QString &name)
{
    for (const Chain &c : chains())
        if (QString::fromLatin1(c.name) == name)
            return c;
    return chains().front();
}

QString actionName(Action a)
{
    switch (a) {
    case Action::Connect: return "Connect";
    case Action::ConnectHicas: return "Connect HICAS";
    case Action::ConnectAirBag: return "Connect Air Bag";
    case Action::Stop: return "STOP";
    case Action::CloseWindow: return "window close";
    case Action::CloseMain: return "main window close";
    }
    return {};
}

} // namespace

class UnchosenCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void nothingUnchosen_data()
    {
        QTest::addColumn<bool>("realLine");
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("answer"); // held back: "@HH" the answer to byte HH, or a test's echo
        QTest::addColumn<bool>("lost");
        QTest::addColumn<int>("state"); // where the action comes
        QTest::addColumn<int>("counter"); // Counter there, -1: any
        using T = ActiveTestStates;
        using C = HicasAirBagChains;
        struct Row {
            const char *chain, *answer;
            bool lost;
            int state, counter;
        };
        const Row rows[] = {
            {"active test", "@0A", false, T::kTestCommand, -1},
            {"active test", "@0A", true, T::kTestCommand, -1},
            {"active test", "test-code", false, T::kTestBytes, 0},
            {"active test", "test-value", false, T::kTestBytes, 1},
            {"active test", "test-value", true, T::kTestBytes, 1},
            {"active test", "@5A", false, T::kListCommand, -1},
            {"active test", "@5A", true, T::kListCommand, -1},
            {"simulated drive", "@0A", false, C::kHicasTestCommand, -1},
            {"simulated drive", "@0A", true, C::kHicasTestCommand, -1},
            {"simulated drive", "test-code", false, C::kHicasTestRegister, -1},
            {"simulated drive", "test-code", true, C::kHicasTestRegister, -1},
            {"simulated drive", "test-value", false, C::kHicasTestValue, -1},
            {"ROM read", "@C9", false, memread::kRomFastStart, -1},
            {"ROM read", "@C9", true, memread::kRomFastStart, -1},
            {"ROM read", "@10", false, memread::kRomFastHigh, -1},
            {"address watch", "@C9", false, memread::kAdrWatchStart, -1},
            {"address watch", "@C9", true, memread::kAdrWatchStart, -1},
            {"address watch", "@12", false, memread::kAdrWatchLow, -1},
            {"engine clear", "@C1", false, SelfDiagStates::kClearCommand, -1},
            {"engine clear", "@C1", true, SelfDiagStates::kClearCommand, -1},
        };
        for (bool real : {false, true}) {
            for (const Row &r : rows) {
                // The real line's batching and stale tails, with a late answer in each chain's
                // first exchange and in the test's code.
                if (real && (r.lost || !(QByteArray(r.answer) == "@0A" || QByteArray(r.answer) == "test-code"
                                         || QByteArray(r.answer) == "@C9" || QByteArray(r.answer) == "@C1")))
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3 %4")
                                             .arg(real ? "real line" : "clean line", r.chain,
                                                  r.lost ? "lost" : "1 s late", r.answer)))
                    << real << QString::fromLatin1(r.chain) << QString::fromLatin1(r.answer) << r.lost << r.state
                    << r.counter;
            }
        }
    }
    void nothingUnchosen()
    {
        QFETCH(bool, realLine);
        QFETCH(QString, chain);
        QFETCH(QString, answer);
        QFETCH(bool, lost);
        QFETCH(int, state);
        QFETCH(int, counter);
        const Chain &c = ::chain(chain);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(realLine ? SimLine::real() : SimLine{},
                     {"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", kAdjust, "--strict-value",
                      "--hicas-part", "4N100", "--codes-airbag", "41", "--trace", trace});
        QVERIFY(sim.ready());

        QList<Action> actions{Action::Connect, Action::ConnectHicas, Action::ConnectAirBag, Action::CloseWindow,
                              Action::CloseMain};
        if (c.stop)
            actions.insert(3, Action::Stop);
        for (Action action : actions) {
            const QString what = actionName(action);
            Program p;
            p.connect(c.unit);
            QVERIFY2(waitFor([&] { return p.identified(c.unit); }), qPrintable(what));
            QVERIFY2(c.open(p, env.folder()), qPrintable(what));
            const int mark = SimUnits::traceLines(trace);
            QVERIFY(sim.command("late-ms 1000"));
            QVERIFY(sim.command((lost ? "drop " : "late ") + answer));
            QTimer::singleShot(0, &p.main, [&] { c.start(p); }); // some starts wait inside
            QVERIFY2(waitFor([&] {
                         return p.link().ReadMode == state && (counter < 0 || p.link().Counter == counter);
                     }),
                     qPrintable(what + QStringLiteral(": state %1").arg(p.link().ReadMode)));

            // What was held back is held back now; what follows is answered as usual.
            QVERIFY(sim.answersNormal());
            int checkedUpTo = -1; // the units' own connect after a Connect is not the chain's
            switch (action) {
            case Action::Connect:
            case Action::ConnectHicas:
            case Action::ConnectAirBag: {
                const Unit next = action == Action::Connect        ? Unit::Engine
                                  : action == Action::ConnectHicas ? Unit::Hicas
                                                                   : Unit::AirBag;
                const int pressed = SimUnits::traceLines(trace);
                p.connect(next);
                QVERIFY2(waitFor([&] { return p.identified(next); }),
                         qPrintable(what + QStringLiteral(": state %1").arg(p.link().ReadMode)));
                // A window of another unit is gone: it can command nobody.
                if (next != c.unit)
                    QVERIFY2(!feature::find(c.window), qPrintable(what));
                checkedUpTo = wakeUpLine(trace, pressed);
                QVERIFY(checkedUpTo > 0);
                break;
            }
            case Action::Stop:
                c.stop(p);
                QVERIFY2(waitFor([&] { return !p.link().ending(); }), qPrintable(what));
                break;
            case Action::CloseWindow:
                feature::find(c.window)->close();
                QVERIFY2(waitFor([&] { return !p.link().ending() && p.identified(c.unit); }),
                         qPrintable(what + QStringLiteral(": state %1").arg(p.link().ReadMode)));
                break;
            case Action::CloseMain:
                p.main.close(); // returns with the port closed
                QVERIFY(!p.link().port().portOpen());
                break;
            }
            tick::WAITmS(1500); // anything still to come reaches the unit by now
            QVERIFY(sim.answersNormal());
            QStringList done = SimUnits::actions(trace, mark);
            if (checkedUpTo > 0)
                done = SimUnits::actions(trace, mark).mid(0, done.size() - SimUnits::actions(trace, checkedUpTo).size());
            for (const QString &d : done)
                QVERIFY2(c.allowed.contains(d), qPrintable(what + ": " + done.join(", ")));
        }
    }

    // Each window left open across a Connect to another unit: it is closed, and the new unit
    // hears nothing but the link's safe end of the old unit and its own wake-up and connect.
    void windowsOfAnotherUnit_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("next");
        const auto row = [](Unit u, Button b, const QString &w, Unit next) {
            QTest::newRow(qPrintable(w + (next == Unit::Engine ? ", Connect" : next == Unit::Hicas ? ", Connect HICAS"
                                                                                                   : ", Connect Air Bag")))
                << int(u) << int(b) << w << int(next);
        };
        for (Unit next : {Unit::Hicas, Unit::AirBag}) {
            row(Unit::Engine, Button::DataDisplay, "ClassicDataDisplay", next);
            row(Unit::Engine, Button::SelfDiag, SelfDiagStates::kWindow, next);
            row(Unit::Engine, Button::ActiveTest, kTestWindow, next);
            row(Unit::Engine, Button::AdrWatch, memread::kAdrWatchWindow, next);
            row(Unit::Engine, Button::RomData, memread::kRomDataWindow, next);
        }
        for (Unit next : {Unit::Engine, Unit::AirBag}) {
            row(Unit::Hicas, Button::SelfDiagHICAS, HicasAirBagChains::kSelfDiagHICAS, next);
            row(Unit::Hicas, Button::ActiveTestHICAS, HicasAirBagChains::kActiveTestHICAS, next);
        }
        for (Unit next : {Unit::Engine, Unit::Hicas}) {
            row(Unit::AirBag, Button::SelfDiagAirBag, HicasAirBagChains::kSelfDiagAirBag, next);
            row(Unit::AirBag, Button::DiscNoAirBag, HicasAirBagChains::kDiscNoAirBag, next);
        }
    }
    void windowsOfAnotherUnit()
    {
        QFETCH(int, unit);
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(int, next);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", kAdjust, "--strict-value",
                      "--hicas-part", "4N100", "--codes-airbag", "41", "--trace", trace});
        QVERIFY(sim.ready());
        Program p;
        p.connect(Unit(unit));
        QVERIFY(waitFor([&] { return p.identified(Unit(unit)); }));
        p.main.controls().button(Button(button))->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }));
        tick::WAITmS(500); // its chain under way or its stream running
        const int pressed = SimUnits::traceLines(trace);
        p.connect(Unit(next));
        QVERIFY(waitFor([&] { return p.identified(Unit(next)); }));
        QVERIFY(!feature::find(window));
        const int wakeUp = wakeUpLine(trace, pressed);
        QVERIFY(wakeUp > 0);
        // Before the wake-up the old unit's chain ended; after it nothing but the new connect.
        QCOMPARE(SimUnits::actions(trace, pressed).mid(0, SimUnits::actions(trace, pressed).size()
                                                            - SimUnits::actions(trace, wakeUp).size()),
                 QStringList());
        const QStringList after = SimUnits::actions(trace, wakeUp);
        for (const QString &a : after)
            QVERIFY2(Unit(next) == Unit::Engine && a.startsWith("test ") && a.endsWith(" 30"), qPrintable(a));
    }

    // Closing the program during a wake-up or a port scan that no unit answers: no unit is
    // selected, so no stop goes out, and the close does not wait for the connect's waits.
    void shutDownStopsNobody_data()
    {
        QTest::addColumn<bool>("scan");
        QTest::newRow("wake-up") << false;
        QTest::newRow("port scan") << true;
    }
    void shutDownStopsNobody()
    {
        QFETCH(bool, scan);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-id", "none", "--trace", trace});
        QVERIFY(sim.ready());
        Program p;
        settings::write("Comms", "ComPortAuto", scan ? "1" : "0");
        p.main.setStatusBar();
        bool connectReturned = false;
        QTimer::singleShot(0, &p.main, [&] {
            p.connect(Unit::Engine);
            connectReturned = true;
        });
        QVERIFY(waitFor([&] { return SimUnits::received(trace).endsWith("\xFF\xFF\xEF"); }));
        if (scan)
            tick::WAITmS(300); // in the scan's wait after the wake-up
        p.main.close();
        QVERIFY(!p.link().port().portOpen());
        QVERIFY(waitFor([&] { return connectReturned; }));
        tick::WAITmS(500);
        QCOMPARE(SimUnits::received(trace).toHex(' '), QByteArray("ff ff ef"));
    }
};

QTEST_MAIN(UnchosenCommandsTest)
#include "tst_unchosen_commands.moc"
