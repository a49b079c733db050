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

#include "link/UnitIdScan.h"
#include "link/ui/UnitIdScanWindow.h"
#include "settings/ui/CommSettingsDialog.h"
#include "tools/MapTraceStates.h"
#include "tools/ui/MapPresetsDialog.h"
#include "tools/ui/MapTraceWindow.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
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
enum class Action { Connect, ConnectHicas, ConnectAirBag, Stop, CloseWindow, CloseMain, FindEcu };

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
// What the units received once the port has closed: a round trip to the simulator, which reads
// the line before its commands, takes in every byte the program wrote before the close.
qsizetype receivedAtClose(SimUnits &sim, const QString &trace)
{
    sim.command("settled");
    return SimUnits::received(trace).size();
}

// Reads a `--trace` file as it grows, from line `from` on.
class TraceWatch {
public:
    TraceWatch(const QString &trace, int from) : file_(trace)
    {
        file_.open(QIODevice::ReadOnly);
        for (int i = 0; i < from && !file_.atEnd(); ++i)
            file_.readLine();
        offset_ = file_.pos();
        quiet_.start();
    }
    // True once a line holding `text` has come.
    bool seen(const QByteArray &text)
    {
        file_.seek(offset_);
        const QByteArray gained = file_.readAll();
        const qsizetype end = gained.lastIndexOf('\n');
        if (end >= 0) {
            offset_ += end + 1;
            for (const QByteArray &line : gained.left(end + 1).split('\n')) {
                seen_ = seen_ || (line + '\n').contains(text);
                if (line.contains(" RX "))
                    quiet_.restart();
            }
        }
        return seen_;
    }
    // No byte has reached the units for `ms` (as far as seen() has read).
    bool quietFor(int ms) const { return quiet_.elapsed() >= ms; }

private:
    QFile file_;
    qint64 offset_ = 0;
    bool seen_ = false;
    QElapsedTimer quiet_;
};

constexpr int kBaseTiming = 1;

// A press that comes while Connect runs.
enum class ConnectPress { FindEcu, CloseMain, SecondConnectThenClose, DialogClosedWhileFindEcuWaits };
// Connect's span from its press to the unit identified, on the simulated units, and the grid
// of moments over it that Find ECU is pressed at.
constexpr int kEngineConnectSpanMs = 2400;
constexpr int kHicasConnectSpanMs = 800;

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
        // Windows whose opening starts their chain.
        {"engine codes", Unit::Engine, SelfDiagStates::kWindow, [](Program &, const QString &) { return true; },
         [](Program &p) { p.main.controls().button(Button::SelfDiag)->click(); },
         {},
         {}},
        {"HICAS codes", Unit::Hicas, HicasAirBagChains::kHicasCodesWindow, [](Program &, const QString &) { return true; },
         [](Program &p) { p.main.controls().button(Button::SelfDiagHICAS)->click(); },
         {},
         {}},
        {"air-bag codes", Unit::AirBag, HicasAirBagChains::kAirBagCodesWindow,
         [](Program &, const QString &) { return true; },
         [](Program &p) { p.main.controls().button(Button::SelfDiagAirBag)->click(); },
         {},
         {}},
        {"air-bag clear", Unit::AirBag, HicasAirBagChains::kAirBagCodesWindow,
         [](Program &p, const QString &) {
             p.main.controls().button(Button::SelfDiagAirBag)->click();
             return waitFor([] {
                 auto *w = window<AirBagCodesWindow>(HicasAirBagChains::kAirBagCodesWindow);
                 return w && w->btnReset()->isEnabled();
             });
         },
         [](Program &) { window<AirBagCodesWindow>(HicasAirBagChains::kAirBagCodesWindow)->btnReset()->click(); },
         {},
         {"codes cleared: airbag"}},
        // The scales and the map of the stored map set, then the trace of engine speed and throttle.
        {"map trace", Unit::Engine, maptrace::kWindow,
         [](Program &p, const QString &) {
             p.main.controls().button(Button::MapTrace)->click();
             return waitFor([] {
                 auto *w = window<MapTraceWindow>(maptrace::kWindow);
                 return w && w->presets() && w->presets()->isVisible();
             });
         },
         [](Program &) { window<MapTraceWindow>(maptrace::kWindow)->presets()->btnOK()->click(); },
         {},
         {"memory read 7???", "memory read F70C", "memory read F70D", "memory read F777"}},
        // Connect again while the unit is connected: its wake-up, identification and probe.
        {"Connect", Unit::Engine, QString(), [](Program &, const QString &) { return true; },
         [](Program &p) { p.connect(Unit::Engine); },
         {},
         {"test ?? 30"}},
        {"Connect HICAS", Unit::Hicas, QString(), [](Program &, const QString &) { return true; },
         [](Program &p) { p.connect(Unit::Hicas); },
         {},
         {}},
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
    case Action::FindEcu: return "Find ECU";
    }
    return {};
}


// The presses that can come while chain `c` runs. While Connect runs, a Connect of another unit
// is not taken (its press is lost): left out here.
QList<Action> pressesFor(const Chain &c)
{
    if (c.window.isEmpty())
        return {c.unit == Unit::Engine ? Action::Connect : Action::ConnectHicas, Action::CloseMain, Action::FindEcu};
    QList<Action> list{Action::Connect, Action::ConnectHicas, Action::ConnectAirBag};
    if (c.stop)
        list << Action::Stop;
    if (!c.window.isEmpty())
        list << Action::CloseWindow;
    return list << Action::CloseMain << Action::FindEcu;
}

// The trace's note of a fault of the simulated units ("drop", "late", "lose", "repeat", "other")
// where it takes effect.
QByteArray faultNote(const QString &fault)
{
    return fault == "drop"     ? ") dropped"
           : fault == "late"   ? ") late by"
           : fault == "lose"   ? " lost on its way"
           : fault == "repeat" ? " repeated\n"
                               : ") sent as ";
}

bool allowedAction(const QStringList &allowed, const QString &done)
{
    for (const QString &a : allowed)
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(a)).match(done).hasMatch())
            return true;
    return false;
}

// Find ECU in the communication settings dialog, scanning the engine's id alone: the scan ends
// and lists the engine (it may wait for the exchange or Connect under way); its window's close
// reconnects the engine.
void findEcu(Program &p, const QString &what)
{
    UnitIdScan::setDefaultRange({0xEF, 0xEF});
    QPointer<CommSettingsDialog> dialog =
        qobject_cast<CommSettingsDialog *>(feature::show(QStringLiteral("CommSettingsDialog"), &p.main));
    QVERIFY2(dialog, qPrintable(what));
    QString list;
    // The scan waits 900 ms for each id on the program's real clock: a busy machine can hold the
    // units past it. Then the user scans again.
    for (int attempt = 0; attempt < 2 && list.isEmpty(); ++attempt) {
        dialog->findChild<QPushButton *>(QStringLiteral("btnECUfind"))->click();
        QVERIFY2(waitFor([&] { return dialog && dialog->finder() && !dialog->finder()->scanning(); }),
                 qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));
        list = dialog->finder()->findChild<QPlainTextEdit *>(QStringLiteral("txtRegisters"))->toPlainText();
        dialog->finder()->close();
        QVERIFY2(waitFor([&] { return p.identified(Unit::Engine) && !p.link().handingOver(); }), qPrintable(what));
    }
    QCOMPARE(list, QString("ECU id EF - active\n"));
    dialog->close();
    UnitIdScan::setDefaultRange({});
}

// Presses `action` while chain `c` runs (its answer held back, lost or wrong), waits for the
// press's outcome, then checks the units' transcript from line `mark` on: the unit did only
// what the user asked for, and nothing reached it after the close.
void pressAndJudge(Program &p, SimUnits &sim, const QString &trace, const Chain &c, Action action, int mark,
                   const bool &askedIgnition, const QString &what)
{
    int checkedUpTo = -1; // the units' own connect after a Connect is not the chain's
    qsizetype closedAt = -1;
    QElapsedTimer pressed; // for the record: how long from the press to the outcome
    pressed.start();
    const int pressedLine = SimUnits::traceLines(trace);
    switch (action) {
    case Action::Connect:
    case Action::ConnectHicas:
    case Action::ConnectAirBag: {
        const Unit next = action == Action::Connect        ? Unit::Engine
                          : action == Action::ConnectHicas ? Unit::Hicas
                                                           : Unit::AirBag;
        p.connect(next);
        if (c.window.isEmpty()) {
            // Pressed while Connect runs, the press may find its button off or Connect busy: Connect
            // ends as it would have (a wrong answer may end it unidentified), then the user presses again.
            QVERIFY2(waitFor([&] {
                         return p.identified(next)
                                || (!p.link().connectUnderWay() && !p.link().ending() && !p.link().handingOver());
                     }),
                     qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));
            if (!p.identified(next))
                p.connect(next);
        }
        QVERIFY2(waitFor([&] { return p.identified(next); }),
                 qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));
        // A window of another unit is gone: it can command nobody.
        if (next != c.unit && !c.window.isEmpty())
            QVERIFY2(!feature::find(c.window), qPrintable(what));
        // A Connect pressed while Connect runs may start no wake-up of its own.
        checkedUpTo = wakeUpLine(trace, pressedLine);
        QVERIFY(checkedUpTo > 0 || c.window.isEmpty());
        break;
    }
    case Action::FindEcu:
        findEcu(p, what);
        if (QTest::currentTestFailed())
            return;
        checkedUpTo = wakeUpLine(trace, pressedLine);
        QVERIFY(checkedUpTo > 0);
        break;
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
        closedAt = receivedAtClose(sim, trace);
        break;
    }
    qInfo("%s: outcome %lld ms after the press", qPrintable(what), pressed.elapsed());
    QVERIFY2(lineSettled(sim, trace, p.link()), qPrintable(what)); // what the action still sends has gone out
    if (closedAt >= 0) // nothing goes out after the close, whatever was waiting to run
        QCOMPARE(SimUnits::received(trace).size(), closedAt);
    QVERIFY(sim.answersNormal());
    QStringList done = SimUnits::actions(trace, mark);
    if (checkedUpTo > 0)
        done = done.mid(0, done.size() - SimUnits::actions(trace, checkedUpTo).size());
    for (const QString &d : done)
        QVERIFY2(allowedAction(c.allowed, d), qPrintable(what + ": " + done.join(", ") + "; the units received "
                                                         + SimUnits::received(trace).right(48).toHex(' ')));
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
        if (!realLine)
            actions << Action::FindEcu;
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
            pressAndJudge(p, sim, trace, c, action, mark, askedIgnition, what);
            if (QTest::currentTestFailed())
                return;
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

    // Each of a chain's first answers in turn dropped, late, repeated two answers late or sent
    // as another byte, or each of its first bytes lost on its way to the unit, and a press right
    // then (Connect of each unit, STOP, the window's close, the main window's close, Find ECU):
    // the unit does only what the user asked for, nothing reaches it after the close, and Find
    // ECU (or, after the close, the next start's Connect) works afterwards. TORVANE_SWEEP=answers
    // runs every chain's first eight answers with each fault, a press each in turn, and
    // TORVANE_SWEEP=all every press (tools/link_sweep.sh); without it, the faults the units
    // sent least, on a few chains.
    void everyAnswer_data()
    {
        QTest::addColumn<QString>("chain");
        QTest::addColumn<int>("answer"); // counted from the chain's start, 1-based
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("action");
        const QString sweep = qEnvironmentVariable("TORVANE_SWEEP");
        const bool full = sweep == "answers" || sweep == "all";
        const QStringList faults = full ? QStringList{"drop", "late", "lose", "repeat", "other"}
                                        : QStringList{"repeat", "other"};
        QStringList names;
        if (full) {
            for (const Chain &c : chains())
                names << QString::fromLatin1(c.name);
        } else {
            names = {"active test", "simulated drive", "address watch F0F0 5A5A FFFF", "Connect"};
        }
        const int answers = full ? 8 : 3;
        int turn = 0;
        for (const QString &name : names) {
            const QList<Action> presses = pressesFor(::chain(name));
            for (int k = 1; k <= answers; ++k) {
                for (const QString &fault : faults) {
                    const QList<Action> which =
                        sweep == "all" ? presses : QList<Action>{presses[turn++ % presses.size()]};
                    for (Action a : which)
                        QTest::addRow("%s, %s %d, %s", qPrintable(name),
                                      qPrintable(fault == "lose" ? "byte lost on its way" : "answer " + fault), k,
                                      qPrintable(actionName(a)))
                            << name << k << fault << int(a);
                }
            }
        }
    }
    void everyAnswer()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(QString, chain);
        QFETCH(int, answer);
        QFETCH(QString, fault);
        QFETCH(int, action);
        const Chain &c = ::chain(chain);
        const QString what = QString::fromLatin1(QTest::currentDataTag());
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(unitsArgs(trace));
        QVERIFY(sim.ready());
        bool askedIgnition = false;
        env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle)) {
                askedIgnition = true;
                sim.command("ignition");
            }
            return msgbox::Answer::Ok;
        };
        {
            Program p;
            p.connect(c.unit);
            QVERIFY2(waitFor([&] { return p.identified(c.unit); }), qPrintable(what));
            QVERIFY2(c.open(p, env.folder()), qPrintable(what));
            QVERIFY(lineSettled(sim, trace, p.link())); // the count starts at the chain's first byte
            const int mark = SimUnits::traceLines(trace);
            QVERIFY(sim.command("late-ms 1000"));
            const QString chosen = QStringLiteral("next+%1").arg(answer - 1);
            QVERIFY(sim.command((fault == "lose" ? QStringLiteral("lose ") : fault + " ") + chosen));
            TraceWatch watch(trace, mark);
            QTimer::singleShot(0, &p.main, [&] { c.start(p); }); // some starts wait inside
            const QByteArray note = faultNote(fault);
            // The fault takes effect, or the chain settles without it (it has fewer answers or bytes).
            QVERIFY2(waitFor([&] {
                         return watch.seen(note) || (!p.link().ending() && watch.quietFor(800) && sim.command("settled"));
                     }),
                     qPrintable(what));
            if (!watch.seen(note)) {
                QVERIFY(sim.answersNormal());
                QSKIP("the chain has fewer answers");
            }
            QVERIFY(sim.answersNormal());
            pressAndJudge(p, sim, trace, c, Action(action), mark, askedIgnition, what);
            if (QTest::currentTestFailed())
                return;
            if (askedIgnition && Action(action) != Action::CloseMain) {
                p.connect(c.unit);
                QVERIFY2(waitFor([&] { return p.identified(c.unit); }), qPrintable(what + ": Connect after the ignition cycle"));
            }
            // The link ends owned: Find ECU scans and the engine is connected again.
            if (Action(action) != Action::CloseMain && Action(action) != Action::FindEcu)
                findEcu(p, what + ": Find ECU afterwards");
            if (QTest::currentTestFailed() || Action(action) != Action::CloseMain)
                return;
        }
        // The close may have left the fact for the next start: it asks, then connects.
        Program next;
        next.connect(c.unit);
        QVERIFY2(waitFor([&] { return next.identified(c.unit); }), qPrintable(what + ": Connect at the next start"));
    }

    // Connect of the engine or HICAS, and a press at a moment of it: Find ECU (on a grid over
    // Connect's span), the main window's close (within 100 ms of the HICAS stream request), a
    // second Connect then the close, the communication settings dialog closed while Find ECU
    // waits for Connect. Connect ends as it would have and the scan follows it, or the unit is
    // stopped and nothing reaches it after the close; the unit does nothing the user did not
    // ask for; the link ends owned (Find ECU works afterwards, or the next start connects).
    void pressDuringConnect_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("fromStreamRequest"); // the moment counts from the unit's 0xF0, else from Connect
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("thenMs"); // the close after the second Connect, or the dialog's after Find ECU
        const auto row = [](bool hicas, ConnectPress press, bool fromF0, int after, int then) {
            static const char *const names[] = {"Find ECU", "main window close", "second Connect, then the close",
                                                "dialog closed while Find ECU waits"};
            QTest::addRow("%s, %s %d ms after %s%s", hicas ? "HICAS" : "engine", names[int(press)], after,
                          fromF0 ? "F0" : "Connect",
                          then >= 0 ? qPrintable(QStringLiteral(", %1 ms later").arg(then)) : "")
                << hicas << int(press) << fromF0 << after << then;
        };
        for (int ms = 0; ms <= kEngineConnectSpanMs; ms += 200)
            row(false, ConnectPress::FindEcu, false, ms, -1);
        for (int ms = 0; ms <= kHicasConnectSpanMs; ms += 100)
            row(true, ConnectPress::FindEcu, false, ms, -1);
        for (int ms = 0; ms <= 100; ms += 10)
            row(true, ConnectPress::CloseMain, true, ms, -1);
        for (int ms : {0, 50, 100}) {
            row(true, ConnectPress::FindEcu, true, ms, -1);
            row(true, ConnectPress::SecondConnectThenClose, true, ms, 250);
        }
        for (int ms : {240, 480, 720})
            for (int then : {0, 250})
                row(true, ConnectPress::SecondConnectThenClose, false, ms, then);
        for (int ms : {480, 1500})
            row(false, ConnectPress::SecondConnectThenClose, false, ms, 250);
        for (int ms : {0, 800, 1600})
            row(false, ConnectPress::DialogClosedWhileFindEcuWaits, false, ms, 50);
        for (int ms : {0, 400})
            row(true, ConnectPress::DialogClosedWhileFindEcuWaits, false, ms, 50);
    }
    void pressDuringConnect()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(bool, hicas);
        QFETCH(int, press);
        QFETCH(bool, fromStreamRequest);
        QFETCH(int, afterMs);
        QFETCH(int, thenMs);
        const QString what = QString::fromLatin1(QTest::currentDataTag());
        const Unit unit = hicas ? Unit::Hicas : Unit::Engine;
        const ConnectPress kind = ConnectPress(press);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(unitsArgs(trace));
        QVERIFY(sim.ready());
        env.messages->respond = [&](const RecordedMessage &m) {
            if (m.text == langText(texts::LinkIgnitionCycle))
                sim.command("ignition");
            return msgbox::Answer::Ok;
        };
        {
            Program p;
            // The scan tries the unit's id, or, where it must never come, one nobody answers.
            const std::uint8_t scanId = kind == ConnectPress::DialogClosedWhileFindEcuWaits ? 0xF0 : hicas ? 0xE4 : 0xEF;
            UnitIdScan::setDefaultRange({scanId, scanId});
            QPointer<CommSettingsDialog> dialog;
            if (kind == ConnectPress::FindEcu || kind == ConnectPress::DialogClosedWhileFindEcuWaits) {
                dialog = qobject_cast<CommSettingsDialog *>(feature::show(QStringLiteral("CommSettingsDialog"), &p.main));
                QVERIFY(dialog);
            }
            QTimer::singleShot(0, &p.main, [&] { p.connect(unit); });
            if (fromStreamRequest)
                QVERIFY(waitFor([&] { return SimUnits::received(trace).contains(char(0xF0)); }));
            testwait::pauseMs(afterMs); // a moment of Connect, not a result
            qsizetype closedAt = -1;
            bool scanWaited = false; // Find ECU waited for Connect: its scan must never come after the dialog's close
            QElapsedTimer pressed;
            pressed.start();
            switch (kind) {
            case ConnectPress::FindEcu: {
                const bool connectRan = p.link().connectUnderWay();
                dialog->findChild<QPushButton *>(QStringLiteral("btnECUfind"))->click();
                if (connectRan)
                    QVERIFY2(dialog->waitingForConnect() || dialog->finder(), qPrintable(what));
                QVERIFY2(waitFor([&] { return dialog->finder() && !dialog->finder()->scanning(); }),
                         qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));
                qInfo("%s: outcome %lld ms after the press", qPrintable(what), pressed.elapsed());
                const QString list = dialog->finder()->findChild<QPlainTextEdit *>(QStringLiteral("txtRegisters"))->toPlainText();
                // A busy machine can hold the units past the scan's waits: then the scan's burst went
                // out, and Find ECU afterwards (below) finds the engine.
                if (!list.isEmpty() || !SimUnits::received(trace).contains(QByteArray::fromHex("FFFF") + char(scanId)))
                    QCOMPARE(list, QStringLiteral("ECU id %1 - active\n").arg(QString::number(scanId, 16).toUpper()));
                dialog->finder()->close(); // reconnects the engine
                QVERIFY2(waitFor([&] { return p.identified(Unit::Engine) && !p.link().handingOver(); }), qPrintable(what));
                dialog->close();
                break;
            }
            case ConnectPress::CloseMain:
                p.main.close();
                QVERIFY(waitFor([&] { return !p.link().port().isOpen(); }));
                qInfo("%s: outcome %lld ms after the press", qPrintable(what), pressed.elapsed());
                closedAt = receivedAtClose(sim, trace);
                break;
            case ConnectPress::SecondConnectThenClose:
                p.connect(unit);
                testwait::pauseMs(thenMs); // a moment of the second Connect
                pressed.restart();
                p.main.close();
                QVERIFY(waitFor([&] { return !p.link().port().isOpen(); }));
                qInfo("%s: outcome %lld ms after the press", qPrintable(what), pressed.elapsed());
                closedAt = receivedAtClose(sim, trace);
                break;
            case ConnectPress::DialogClosedWhileFindEcuWaits:
                dialog->findChild<QPushButton *>(QStringLiteral("btnECUfind"))->click();
                scanWaited = dialog->waitingForConnect();
                testwait::pauseMs(thenMs);
                pressed.restart();
                if (dialog)
                    dialog->close();
                // The main window says the truth: a part number over an open port, with the unit's functions.
                QVERIFY2(waitFor([&] {
                             return !dialog && !p.link().connectUnderWay() && !p.link().handingOver()
                                    && p.link().port().isOpen() && (p.identified(Unit::Engine) || p.identified(unit));
                         }),
                         qPrintable(what + QStringLiteral(": state %1").arg(QLatin1String(p.link().state().name()))));
                qInfo("%s: outcome %lld ms after the press", qPrintable(what), pressed.elapsed());
                break;
            }
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(lineSettled(sim, trace, p.link()), qPrintable(what));
            const QByteArray received = SimUnits::received(trace);
            if (closedAt >= 0) {
                QCOMPARE(received.size(), closedAt); // nothing after the close
                // The unit was stopped: no stream outlives the program.
                QVERIFY2(!received.contains(char(0xF0)) || received.lastIndexOf(char(0x30)) > received.lastIndexOf(char(0xF0)),
                         received.toHex(' ').constData());
            }
            if (scanWaited)
                QVERIFY2(!received.contains(QByteArray::fromHex("FFFFF0")), received.toHex(' ').constData());
            for (const QString &d : SimUnits::actions(trace))
                QVERIFY2(d.startsWith("test ") && d.endsWith(" 30"), qPrintable(what + ": " + d)); // the probe's own
            UnitIdScan::setDefaultRange({});
            if (closedAt < 0) {
                findEcu(p, what + ": Find ECU afterwards");
                return;
            }
        }
        UnitIdScan::setDefaultRange({});
        // After the close the next start connects.
        Program next;
        next.connect(unit);
        QVERIFY2(waitFor([&] { return next.identified(unit); }), qPrintable(what + ": Connect at the next start"));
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
