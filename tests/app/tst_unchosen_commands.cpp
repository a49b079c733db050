#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "lang/Texts.h"
#include "display/LiveDataStates.h"
#include "display/ui/DataDisplayWindow.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/TestShard.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

// Connect (each unit), STOP, the window's close and the main window's close pressed in the
// states of each command chain, with the answer that ends the state late (a slow line) or
// lost: from the units' transcript, no test ran, no code was cleared and no memory was read
// other than what the user asked for, every action ended, and Connect works afterwards
// (after the ignition cycle where the program asked for one). A window of one unit never
// commands another.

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
    // Closed as the user closes it: the unit is left at rest for the next program.
    ~Program()
    {
        main.close();
        waitFor([&] { return !main.isVisible(); });
    }
    EcuLink &link() { return main.link(); }
    bool identified(Unit unit)
    {
        if (link().ending())
            return false;
        switch (unit) {
        case Unit::Engine:
            return main.ecuNo() == "3F010" && link().state() == ConnectStates::kEngineIdle;
        case Unit::Hicas:
            return main.ecuNoHICAS() == "4N100" && link().state() == ConnectStates::kHicasIdle
                   && main.buttonEnabled(Button::SelfDiagHICAS);
        case Unit::AirBag:
            return main.buttonEnabled(Button::SelfDiagAirBag) && link().state() == ConnectStates::kAirBagIdle;
        }
        return false;
    }
    void connect(Unit unit)
    {
        main.controls()
            .button(unit == Unit::Engine ? Button::ConnectEngine : unit == Unit::Hicas ? Button::ConnectHICAS
                                                                                 : Button::ConnectAirBag)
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

// The three units every case talks to, with a transcript.
QStringList unitsArgs(const QString &trace)
{
    return {"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", kAdjust, "--strict-value",
            "--hicas-part", "4N100", "--codes-airbag", "41", "--trace", trace};
}

// The units with a transcript, and the program.
struct Rig {
    TestEnv env;
    QString trace = env.folder() + "/trace.txt";
    SimUnits sim{unitsArgs(trace)};
    Program p;
    // Connects to `unit` and waits until it is identified.
    bool connected(Unit unit)
    {
        if (!sim.ready())
            return false;
        p.connect(unit);
        return waitFor([&] { return p.identified(unit); });
    }
};

// Addresses with command bytes among them: a byte the unit takes for an argument must be
// the user's own, and one it might take for a command goes out only where it is certain.
void watchAddresses(const char *a1, const char *a2, const char *a3)
{
    settings::write("AdrWatch", "Address1", a1);
    settings::write("AdrWatch", "Address2", a2);
    settings::write("AdrWatch", "Address3", a3);
}

QStringList reads(int from, int to)
{
    QStringList list;
    for (int a = from; a <= to; ++a)
        list << QStringLiteral("memory read ") + QStringLiteral("%1").arg(a, 4, 16, QLatin1Char('0')).toUpper();
    return list;
}

bool openRomRead(Program &p, const QString &folder, const QString &start, const QString &end)
{
    p.main.controls().button(Button::RomData)->click();
    if (!waitFor([] { return window<RomReadWindow>(memread::kRomDataWindow) != nullptr; }))
        return false;
    auto *w = window<RomReadWindow>(memread::kRomDataWindow);
    // A fresh file each time: the read asks before it replaces one (or a .part) an earlier row left.
    QFile::remove(folder + "/rom.bin");
    QFile::remove(folder + "/rom.bin.part");
    w->txtPath()->setText(folder + "/rom.bin");
    w->txtStart()->setText(start);
    w->txtEnd()->setText(end);
    return true;
}

bool openWatch(Program &p)
{
    p.main.controls().button(Button::AddressWatch)->click();
    return waitFor([] { return window<AddressWatchWindow>(memread::kAddressWatchWindow) != nullptr; });
}

// Waits until the units owe no answer, the link is at rest and no byte has reached the
// units for a few dozen byte times: whatever the action still sends has been sent. Reads
// only what the trace gained since the last look.
bool lineSettled(SimUnits &sim, const QString &trace, const EcuLink &link, int quietMs = 100)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    qint64 offset = f.size();
    QElapsedTimer still;
    still.start();
    return waitFor([&] {
        f.seek(offset);
        const QByteArray gained = f.readAll();
        const qsizetype lastLine = gained.lastIndexOf('\n');
        if (lastLine >= 0) {
            offset += lastLine + 1;
            if (gained.left(lastLine).contains(" RX "))
                still.restart();
        }
        return !link.ending() && still.elapsed() >= quietMs && sim.command("settled");
    });
}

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
        {"simulated drive", Unit::Hicas, HicasAirBagChains::kHicasActiveTestWindow,
         [](Program &p, const QString &) {
             p.main.controls().button(Button::ActiveTestHICAS)->click();
             return window<HicasActiveTestWindow>(HicasAirBagChains::kHicasActiveTestWindow) != nullptr;
         },
         [](Program &) { window<HicasActiveTestWindow>(HicasAirBagChains::kHicasActiveTestWindow)->startSimulatedDrive(); },
         {},
         {"hicas test 01 01"}},
        {"ROM read", Unit::Engine, memread::kRomDataWindow,
         [](Program &p, const QString &folder) { return openRomRead(p, folder, "1000", "100F"); },
         [](Program &) { window<RomReadWindow>(memread::kRomDataWindow)->startRead(); },
         {},
         reads(0x1000, 0x100F)},
        // The high byte F0 starts a stream where the unit is at rest.
        {"ROM read 12F0", Unit::Engine, memread::kRomDataWindow,
         [](Program &p, const QString &folder) { return openRomRead(p, folder, "12F0", "12FF"); },
         [](Program &) { window<RomReadWindow>(memread::kRomDataWindow)->startRead(); },
         {},
         reads(0x12F0, 0x12FF)},
        // The high byte 5A requests a register where the unit is at rest.
        {"ROM read 5A30", Unit::Engine, memread::kRomDataWindow,
         [](Program &p, const QString &folder) { return openRomRead(p, folder, "5A30", "5A3F"); },
         [](Program &) { window<RomReadWindow>(memread::kRomDataWindow)->startRead(); },
         {},
         reads(0x5A30, 0x5A3F)},
        {"address watch", Unit::Engine, memread::kAddressWatchWindow,
         [](Program &p, const QString &) { return openWatch(p); },
         [](Program &) { window<AddressWatchWindow>(memread::kAddressWatchWindow)->start(); },
         [](Program &) { window<AddressWatchWindow>(memread::kAddressWatchWindow)->stop(); },
         {"memory read 0012", "memory read 1234", "memory read 00FF"}},
        {"address watch F0F0 5A5A FFFF", Unit::Engine, memread::kAddressWatchWindow,
         [](Program &p, const QString &) {
             watchAddresses("F0F0", "5A5A", "FFFF");
             return openWatch(p);
         },
         [](Program &) { window<AddressWatchWindow>(memread::kAddressWatchWindow)->start(); },
         [](Program &) { window<AddressWatchWindow>(memread::kAddressWatchWindow)->stop(); },
         {"memory read F0F0", "memory read 5A5A", "memory read FFFF"}},
        {"address watch F00A 5AC1 0AF0", Unit::Engine, memread::kAddressWatchWindow,
         [](Program &p, const QString &) {
             watchAddresses("F00A", "5AC1", "0AF0");
             return openWatch(p);
         },
         [](Program &) { window<AddressWatchWindow>(memread::kAddressWatchWindow)->start(); },
         [](Program &) { window<AddressWatchWindow>(memread::kAddressWatchWindow)->stop(); },
         {"memory read F00A", "memory read 5AC1", "memory read 0AF0"}},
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
        // Held back: "@HH" the answer to byte HH, or a test's echo; "~" before it: the program's
        // byte itself lost on its way to the unit.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<ReceiveState>("state"); // where the action comes
        QTest::addColumn<int>("counter"); // the list index there, -1: any
        using T = ActiveTestStates;
        using C = HicasAirBagChains;
        struct Row {
            const char *chain, *answer;
            bool lost;
            ReceiveState state;
            int counter;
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
            {"address watch", "@C9", false, memread::kAddressWatchStart, -1},
            {"address watch", "@C9", true, memread::kAddressWatchStart, -1},
            {"address watch", "@12", false, memread::kAddressWatchLow, -1},
            // Command bytes among the user's address bytes, the answers 1 s late or lost.
            {"address watch F0F0 5A5A FFFF", "@C9", false, memread::kAddressWatchStart, -1},
            {"address watch F0F0 5A5A FFFF", "@C9", true, memread::kAddressWatchStart, -1},
            {"address watch F0F0 5A5A FFFF", "@F0", false, memread::kAddressWatchHigh, -1},
            {"address watch F00A 5AC1 0AF0", "@F0", true, memread::kAddressWatchHigh, -1},
            {"address watch F00A 5AC1 0AF0", "@5A", true, memread::kAddressWatchHigh, -1},
            {"ROM read 12F0", "@12", true, memread::kRomFastHigh, -1},
            {"ROM read 12F0", "@C9", false, memread::kRomFastStart, -1},
            {"ROM read 5A30", "@C9", true, memread::kRomFastStart, -1},
            {"engine clear", "@C1", false, SelfDiagStates::kClearCommand, -1},
            {"engine clear", "@C1", true, SelfDiagStates::kClearCommand, -1},
            // The test's code or value, an address byte, lost on its way to the unit: the unit
            // may wait for that same byte, and takes whatever comes next for it.
            {"active test", "~test-code", true, T::kTestBytes, 0},
            {"active test", "~test-value", true, T::kTestBytes, 1},
            {"ROM read", "~@10", true, memread::kRomFastHigh, -1},
            {"address watch", "~@00", true, memread::kAddressWatchHigh, -1},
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
                                                  r.answer[0] == '~' ? "lost on its way" : r.lost ? "lost" : "1 s late",
                                                  QString::fromLatin1(r.answer).remove(QLatin1Char('~')))))
                    << real << QString::fromLatin1(r.chain) << QString::fromLatin1(r.answer) << r.lost << r.state
                    << r.counter;
            }
        }
    }
    void nothingUnchosen()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(bool, realLine);
        QFETCH(QString, chain);
        QFETCH(QString, answer);
        QFETCH(bool, lost);
        QFETCH(ReceiveState, state);
        QFETCH(int, counter);
        const Chain &c = ::chain(chain);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(realLine ? SimLine::real() : SimLine{}, unitsArgs(trace));
        QVERIFY(sim.ready());

        // Where the program asks for an ignition cycle, the user does it, then answers OK.
        bool askedIgnition = false;
        env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle)) {
                askedIgnition = true;
                sim.command("ignition");
            }
            return msgbox::Answer::Ok;
        };
        QList<Action> actions{Action::Connect, Action::ConnectHicas, Action::ConnectAirBag, Action::CloseWindow,
                              Action::CloseMain};
        if (c.stop)
            actions.insert(3, Action::Stop);
        for (Action action : actions) {
            const QString what = actionName(action);
            askedIgnition = false;
            Program p;
            p.connect(c.unit);
            QVERIFY2(waitFor([&] { return p.identified(c.unit); }), qPrintable(what));
            QVERIFY2(c.open(p, env.folder()), qPrintable(what));
            const int mark = SimUnits::traceLines(trace);
            QVERIFY(sim.command("late-ms 1000"));
            QVERIFY(sim.command(answer.startsWith(QLatin1Char('~')) ? "lose " + answer.mid(1)
                                                                     : (lost ? "drop " : "late ") + answer));
            QTimer::singleShot(0, &p.main, [&] { c.start(p); }); // some starts wait inside
            QVERIFY2(waitFor([&] {
                         return p.link().state() == state && (counter < 0 || p.link().chain().listIndex() == counter);
                     }),
                     qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));

            // What was held back is held back now; what follows is answered as usual.
            QVERIFY(sim.answersNormal());
            int checkedUpTo = -1; // the units' own connect after a Connect is not the chain's
            qsizetype closedAt = -1;
            QElapsedTimer pressed; // for the record: how long from the press to the outcome
            pressed.start();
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
                         qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));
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
                QVERIFY2(waitFor([&] { return !p.link().ending() && (p.identified(c.unit) || askedIgnition); }),
                         qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));
                break;
            case Action::CloseMain:
                p.main.close(); // the unit's stop starts; the port closes once it has ended
                QVERIFY(waitFor([&] { return !p.link().port().isOpen(); }));
                closedAt = SimUnits::received(trace).size();
                break;
            }
            QVERIFY2(lineSettled(sim, trace, p.link()), qPrintable(what)); // what the action still sends has gone out
            qInfo("%s: outcome %lld ms after the press", qPrintable(what), pressed.elapsed());
            if (closedAt >= 0) // nothing goes out after the close, whatever was waiting to run
                QCOMPARE(SimUnits::received(trace).size(), closedAt);
            QVERIFY(sim.answersNormal());
            QStringList done = SimUnits::actions(trace, mark);
            if (checkedUpTo > 0)
                done = SimUnits::actions(trace, mark).mid(0, done.size() - SimUnits::actions(trace, checkedUpTo).size());
            for (const QString &d : done)
                QVERIFY2(c.allowed.contains(d), qPrintable(what + ": " + done.join(", ")));
            // Connect works afterwards: after the ignition cycle where the program asked for one.
            if (askedIgnition && action != Action::CloseMain) {
                p.connect(c.unit);
                QVERIFY2(waitFor([&] { return p.identified(c.unit); }), qPrintable(what + ": Connect after the ignition cycle"));
            }
        }
        // The last close may have left the fact for the next start: it asks, then connects.
        Program next;
        next.connect(c.unit);
        QVERIFY(waitFor([&] { return next.identified(c.unit); }));
        QCOMPARE(settings::read("Comms", "UnitMayAwaitValue") == "1", false);
    }

    // A window's button or close a few milliseconds after Connect, while Connect ends the old
    // exchange: Connect still returns connected, and the unit did nothing the user did not ask.
    void windowDuringConnect_data()
    {
        QTest::addColumn<QString>("chain");
        QTest::addColumn<int>("delayMs");
        for (int ms : {0, 6, 40}) {
            QTest::newRow(qPrintable(QStringLiteral("address watch STOP %1 ms after").arg(ms))) << "address watch" << ms;
            QTest::newRow(qPrintable(QStringLiteral("data display closed %1 ms after").arg(ms))) << "data display" << ms;
        }
    }
    void windowDuringConnect()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(QString, chain);
        QFETCH(int, delayMs);
        Rig rig;
        QVERIFY(rig.connected(Unit::Engine));
        const QString &trace = rig.trace;
        SimUnits &sim = rig.sim;
        Program &p = rig.p;
        const bool watch = chain == "address watch";
        const QString name = watch ? memread::kAddressWatchWindow : QStringLiteral("ClassicDataDisplay");
        if (watch) {
            QVERIFY(openWatch(p));
            window<AddressWatchWindow>(name)->start();
            QVERIFY(waitFor([&] { return p.link().state() == memread::kAddressWatchStream; }));
        } else {
            p.main.controls().button(Button::DataDisplay)->click();
            QVERIFY(waitFor([&] { return feature::find(name) != nullptr; }));
        }
        const int mark = SimUnits::traceLines(trace);
        bool connectReturned = false;
        QTimer::singleShot(0, &p.main, [&] {
            p.connect(Unit::Engine);
            connectReturned = true;
        });
        QTimer::singleShot(delayMs, &p.main, [&] {
            if (QWidget *w = feature::find(name)) {
                if (watch)
                    window<AddressWatchWindow>(name)->stop();
                else
                    w->close();
            }
        });
        QVERIFY(waitFor([&] { return connectReturned && p.identified(Unit::Engine); }));
        QVERIFY(lineSettled(sim, trace, p.link()));
        // The watch's own reads, and the new Connect's probe (its register requests end with 0x30).
        for (const QString &d : SimUnits::actions(trace, mark))
            QVERIFY2(d == "memory read 0012" || d == "memory read 1234" || d == "memory read 00FF"
                         || (d.startsWith("test ") && d.endsWith(" 30")),
                     qPrintable(d));
        // Connect works again, and so does the function.
        p.connect(Unit::Engine);
        QVERIFY(waitFor([&] { return p.identified(Unit::Engine); }));
    }

    // STOP, then START a fraction of a second later: the second start waits for the end of
    // the first exchange; the unit runs only the user's test, and STOP and the close still work.
    void stopThenStart_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("unitLateMs"); // each answer this late
        QTest::newRow("START 60 ms after STOP") << 60 << 0;
        QTest::newRow("START 1 s after STOP, a slow unit") << 1000 << 30;
    }
    void stopThenStart()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(int, delayMs);
        QFETCH(int, unitLateMs);
        Rig rig;
        QVERIFY(rig.connected(Unit::Engine));
        const QString &trace = rig.trace;
        SimUnits &sim = rig.sim;
        Program &p = rig.p;
        p.main.controls().button(Button::DataDisplay)->click();
        QVERIFY(waitFor([&] { return feature::find("ClassicDataDisplay") != nullptr; }));
        // Opened from the display, whose stream it interrupts.
        qobject_cast<DataDisplayWindow *>(feature::find("ClassicDataDisplay"))->btnActiveTest()->click();
        QVERIFY(waitFor([] { return window<ActiveTestWindow>(kTestWindow) != nullptr; }));
        auto *w = window<ActiveTestWindow>(kTestWindow);
        w->list(kBaseTiming)->setCurrentIndex(w->list(kBaseTiming)->findText("+5"));
        const int mark = SimUnits::traceLines(trace);
        if (unitLateMs > 0) {
            QVERIFY(sim.command(QStringLiteral("late-ms %1").arg(unitLateMs)));
            QVERIFY(sim.command("late @5A @0A @30 @00 @01 @82 @05 test-code test-value"));
        }
        w->startButton(kBaseTiming)->click();
        QVERIFY(waitFor([&] { return SimUnits::testsRun(trace, mark).size() == 1; }));
        w->stopButton(kBaseTiming)->click();
        QTimer::singleShot(delayMs, w, [w] { w->startButton(kBaseTiming)->click(); });
        QVERIFY(waitFor([&] { return SimUnits::testsRun(trace, mark).size() >= 2; }));
        QVERIFY(lineSettled(sim, trace, p.link()));
        w->stopButton(kBaseTiming)->click();
        QVERIFY(lineSettled(sim, trace, p.link()));
        w->close();
        QVERIFY(lineSettled(sim, trace, p.link()));
        QVERIFY(sim.answersNormal());
        for (const QString &d : SimUnits::actions(trace, mark))
            QVERIFY2(d == "test 82 05" || d == "test 82 00", qPrintable(SimUnits::actions(trace, mark).join(", ")));
        // The display's stream runs again.
        QVERIFY(waitFor([&] { return p.link().state() == LiveDataStates::kShowing; }));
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
            row(Unit::Engine, Button::AddressWatch, memread::kAddressWatchWindow, next);
            row(Unit::Engine, Button::RomData, memread::kRomDataWindow, next);
        }
        for (Unit next : {Unit::Engine, Unit::AirBag}) {
            row(Unit::Hicas, Button::SelfDiagHICAS, HicasAirBagChains::kHicasCodesWindow, next);
            row(Unit::Hicas, Button::ActiveTestHICAS, HicasAirBagChains::kHicasActiveTestWindow, next);
        }
        for (Unit next : {Unit::Engine, Unit::Hicas}) {
            row(Unit::AirBag, Button::SelfDiagAirBag, HicasAirBagChains::kAirBagCodesWindow, next);
            row(Unit::AirBag, Button::DiscNoAirBag, HicasAirBagChains::kDiscNumberWindow, next);
        }
    }
    void windowsOfAnotherUnit()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(int, unit);
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(int, next);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(unitsArgs(trace));
        QVERIFY(sim.ready());
        Program p;
        p.connect(Unit(unit));
        QVERIFY(waitFor([&] { return p.identified(Unit(unit)); }));
        p.main.controls().button(Button(button))->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }));
        QVERIFY(lineSettled(sim, trace, p.link())); // its chain has sent what it sends unasked: at rest or streaming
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
        TORVANE_SHARDED_ROW();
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
            testwait::pauseMs(300); // a position, not a result: past the wake-up's own waits, in the scan's wait for an answer
        p.main.close();
        QVERIFY(waitFor([&] { return !p.link().port().isOpen(); }));
        QVERIFY(waitFor([&] { return connectReturned; }));
        testwait::pauseMs(500); // an absence: whatever was still on its way has reached the units by then
        QCOMPARE(SimUnits::received(trace).toHex(' '), QByteArray("ff ff ef"));
    }
};

QTEST_MAIN(UnchosenCommandsTest)
#include "tst_unchosen_commands.moc"
