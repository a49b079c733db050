/*
 * Drives the real main window against simulated control units and judges it by what its windows
 * show or save and by the byte trace the simulator writes. A test makes a TestEnv, starts
 * SimUnits, opens a Transcript on the trace path and builds Main last, so the window is destroyed
 * before the simulator it talks to. It then connects, clicks and polls with waitFor until a
 * window, a button state or a byte count appears. Transcript::mark() separates the traffic of one
 * action from what came before, so it has to be called just before the click under test.
 */
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/ui/DataDisplayWindow.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "settings/ui/PreferencesDialog.h"
#include "support/FixedSaveAnswer.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/ui/ActiveTestWindow.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/RomReadWindow.h"
#include "units/ui/HicasActiveTestWindow.h"
#include "units/ui/HicasClassicDisplay.h"
#include "units/ui/HicasLoggingWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Every chain of the main window against the simulated units on a line that
// behaves like a real one: each stop leaves the frame in progress to finish, its
// data bytes full of 0xCF, 0x3E, 0xA5 and echoes, and the adapter hands the
// bytes over in chunks of 1 to 16 ms. Each chain must reach its stream, end
// cleanly, and never send a byte while the unit is still sending.
namespace {

// The simulator's trace, read from a given line on.
class Transcript {
public:
    // Stores only the path; the file is opened again on each query. A Transcript can therefore be
    // made before the traffic it will describe, and successive calls can return more as the trace
    // grows.
    explicit Transcript(QString file) : file_(std::move(file)) {}

    // Starts a new part: later calls look only at what comes after.
    void mark() { from_ = lines().size(); }

    QByteArray received() const { return bytes("RX"); }
    // Counts TS lines after the mark, one byte per line. Waits on this number show that data is
    // really flowing, not merely that a window has opened.
    int streamed() const { return int(bytes("TS").size()); }
    // Bytes the program sent while the unit was still sending.
    QStringList early() const
    {
        QStringList out;
        for (const QByteArray &line : part())
            if (line.contains("-- early byte"))
                out << QString::fromLatin1(line.simplified());
        return out;
    }
    QString text() const
    {
        // Builds the failure message in trace order: an RX line becomes ">5A " and a note line
        // becomes its text in square brackets. TS lines are left out, since hundreds of stream
        // bytes would bury the request.
        QString out;
        for (const QByteArray &line : part()) {
            const QList<QByteArray> f = line.simplified().split(' ');
            // Exactly three fields are required, so a note that happens to contain RX as its
            // second word but runs longer is not taken for a byte.
            if (f.size() == 3 && f[1] == "RX")
                out += QStringLiteral(">%1 ").arg(QString::fromLatin1(f[2]));
            else if (f.size() >= 2 && f[1] == "--")
                out += QStringLiteral("[%1] ").arg(QString::fromLatin1(line.mid(line.indexOf("--") + 3).trimmed()));
        }
        return out;
    }

private:
    // A file that can't be opened gives an empty list, so a mark() taken then is 0 and a wait on
    // streamed() simply goes on polling.
    QList<QByteArray> lines() const
    {
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> all = f.readAll().split('\n');
        // Text ending in a newline splits into one empty piece too many. Left in, it would be
        // counted by mark(), and the first line written afterwards would fall before the mark and
        // be lost.
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
    QList<QByteArray> part() const { return lines().mid(from_); }
    // Collects the bytes of one kind from the current part. A line must have three fields, with
    // the kind second and the byte in hex third, so "x RX 5A" adds 0x5A to the RX bytes; the first
    // field isn't used.
    QByteArray bytes(const QByteArray &kind) const
    {
        QByteArray out;
        for (const QByteArray &line : part()) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() == 3 && f[1] == kind)
                out.append(char(f[2].toInt(nullptr, 16)));
        }
        return out;
    }

    QString file_;
    // A line index into the trace, not a byte offset. It stays valid as long as the file only
    // grows.
    qsizetype from_ = 0;
};

// Checks a finished part of the transcript: it began with the stop byte, the
// unit streamed when it should, and no byte went out while the unit was still
// sending (a stale tail holding 0xCF is not the stop answer).
void checkPart(const Transcript &t, bool streams)
{
    // A failed QVERIFY2 here marks the test as failed but returns only from this helper, so the
    // calling test carries on with its next line.
    const QByteArray sent = t.received();
    // An empty part passes, because a window may be opened and closed without the program sending
    // anything. Once something was sent, its first byte has to be 0x30.
    QVERIFY2(sent.isEmpty() || sent.startsWith('\x30'), qPrintable(t.text()));
    if (streams)
        QVERIFY2(t.streamed() > 40, qPrintable(t.text()));
    QVERIFY2(t.early().isEmpty(), qPrintable(t.early().join(QStringLiteral("; ")) + "\n" + t.text()));
}

// The records of a log file: every one whole, with as many fields as the header.
int wholeRecords(const QString &path)
{
    // Returns the number of records, or -1 if the file can't be opened, doesn't end in a newline
    // or holds a damaged record. A file with only its header gives 0, so callers can tell "no
    // records" from "broken".
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // With a newline after every line, a header and 3 records split into 5 pieces: the header, the
    // records and an empty last piece. That is why the loop stops before the last piece and the
    // result is the size minus 2.
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 2 || !lines.last().isEmpty())
        return -1;
    // Fields are compared by counting commas, so a comma inside a value would make a record look
    // too long. Splitting on the newline leaves the carriage return at the end of each record, and
    // its absence means the line was cut or written with another ending.
    const qsizetype columns = lines[0].count(',');
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        if (lines[i].count(',') != columns || !lines[i].endsWith('\r'))
            return -1;
    return int(lines.size() - 2);
}

// The display's register request and stream start, as the unit receives them.
QByteArray displayRequest(const EcuLink &link)
{
    // Each register in the chain's list becomes the pair 0x5A and its number, and a single 0xF0
    // closes the request: registers 00 and 01 give 5A 00 5A 01 F0. The list is read from the link
    // at the time of the call, so call this while the display's chain is the one in use.
    QByteArray bytes;
    for (std::uint8_t reg : link.chain().requestList())
        bytes.append(char(0x5A)).append(char(reg));
    return bytes.append(char(0xF0));
}

// A part of the transcript that stops the stream (0x30, repeated if the stop went
// unanswered) and then sends `rest`.
bool stopThen(const QByteArray &sent, const QByteArray &rest)
{
    // Whatever precedes `rest` must be one or more 0x30 and nothing else. With `rest` F0, the
    // bytes 30 30 F0 pass, while F0 alone fails for want of a stop and 30 5A F0 fails because of
    // the stray 5A.
    const QByteArray stops = sent.left(sent.size() - rest.size());
    return sent.endsWith(rest) && !stops.isEmpty() && stops.count('\x30') == stops.size();
}

// The main window set up for a test. The member is constructed before the constructor body runs,
// so the settings written there reach it through loadSettings(), which has to stay after both
// writes.
struct Main {
    MainWindow window;
    explicit Main(bool modern = false)
    {
        settings::write("Comms", "ComPortAuto", "0");
        // GaugeDesign decides which display class a button opens, so a test that passes `modern`
        // must also look for the modern window's name.
        settings::write("Preferences", "GaugeDesign", modern ? "1" : "0");
        registerFeatureWindows();
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
    }
};

// What the connect's probe found the unit to support, record by record.
QList<bool> probeResults()
{
    // Flattens the three tables, in a fixed order, into one list of flags, so two probes can be
    // compared with a single QCOMPARE. The tables are shared state that outlives a window: call
    // this after the connect has finished, and keep the returned copy if another connect will
    // follow.
    QList<bool> found;
    for (const auto &record : shared().catalogue())
        found << record.isValid();
    for (const auto &record : shared().registerBits())
        found << record.isValid;
    for (const auto &record : shared().adjustRegisters())
        found << record.isValid;
    return found;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named with _data
// supplies the rows for the slot of the same name. Because Q_OBJECT stands in a .cpp file, the
// generated .moc file has to be included after the class, at the end.
class RealLineTest : public QObject {
    Q_OBJECT
private slots:
    void engineChains_data()
    {
        // The button travels as an int, a type Qt Test can store in a column without further
        // registration, and the test casts it back to Button.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modern");
        QTest::addColumn<bool>("streams");
        QTest::newRow("data display") << int(Button::DataDisplay) << "ClassicDataDisplay" << false << true;
        QTest::newRow("modern data display") << int(Button::DataDisplay) << "ModernDataDisplay" << true << true;
        QTest::newRow("data logging") << int(Button::DataLogging) << "EngineLoggingWindow" << false << true;
        QTest::newRow("fault codes") << int(Button::SelfDiag) << "EngineCodesWindow" << false << true;
        QTest::newRow("speed trial") << int(Button::SpeedTrial) << "SpeedTrialWindow" << false << true;
        QTest::newRow("dashboard") << int(Button::DashBoard) << "ClassicDashboard" << false << true;
        QTest::newRow("modern dashboard") << int(Button::DashBoard) << "ModernDashboard" << true << true;
        QTest::newRow("trip") << int(Button::Trip) << "TripComputerWindow" << false << true;
        // From here on the rows have `streams` false: the test opens and closes these windows
        // without starting anything in them, so it doesn't wait for stream bytes.
        QTest::newRow("rom read window") << int(Button::RomData) << "RomReadWindow" << false << false;
        QTest::newRow("address watch window") << int(Button::AddressWatch) << "AddressWatchWindow" << false << false;
        QTest::newRow("map trace") << int(Button::MapTrace) << "MapTraceWindow" << false << false;
        QTest::newRow("active tests window") << int(Button::ActiveTest) << "ActiveTestWindow" << false << false;
    }
    // Connect, open the function's window, let it stream, close it, back to the idle stream.
    void engineChains()
    {
        QFETCH(int, button);
        QFETCH(QString, window);
        QFETCH(bool, modern);
        QFETCH(bool, streams);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A", "--moving", "--trace", trace});
        QVERIFY(sim.ready());
        Transcript t(trace);
        Main main(modern);
        main.window.connectEngine();
        // The part number shown by the window has to match the one given to the simulator, which
        // shows that the connect got as far as reading it.
        QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));

        // The mark comes after the connect and before the click, so the part starts with the bytes
        // that this function sends.
        t.mark();
        main.window.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        // Waiting for more than 200 bytes ensures that the window is closed in mid-stream, with
        // frames still arriving, which is the case where a stop can go wrong.
        if (streams)
            QVERIFY2(waitFor([&] { return t.streamed() > 200; }, 5000), qPrintable(t.text()));
        feature::find(window)->close();
        // Both conditions are needed for the return to idle: the part number must be shown and the
        // function buttons must be usable again.
        QVERIFY2(waitFor([&] { return main.window.ecuNo() == "3F010" && main.window.buttonEnabled(Button::DataDisplay); },
                         8000),
                 qPrintable(t.text()));
        checkPart(t, streams);
    }

    void unitChains_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("HICAS display") << true << int(Button::DataDisplayHICAS) << "HicasClassicDisplay";
        QTest::newRow("HICAS logging") << true << int(Button::DataLoggingHICAS) << "HicasLoggingWindow";
        QTest::newRow("HICAS codes") << true << int(Button::SelfDiagHICAS) << "HicasCodesWindow";
        QTest::newRow("air-bag codes") << false << int(Button::SelfDiagAirBag) << "AirBagCodesWindow";
        QTest::newRow("air-bag past codes") << false << int(Button::PastSelfDiagAirBag) << "AirBagPastCodesWindow";
        QTest::newRow("discriminated number") << false << int(Button::DiscNoAirBag) << "AirBagDiscNumberWindow";
    }
    // The HICAS and air-bag functions: the window streams, closing it connects the unit again.
    void unitChains()
    {
        QFETCH(bool, hicas);
        QFETCH(int, button);
        QFETCH(QString, window);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        // One simulator set-up serves both units, with fault codes for each, so the rows differ
        // only in which connect is called and which button is clicked.
        SimUnits sim(SimLine::real(), {"--hicas-part", "4N100", "--codes-hicas", "00 06 00 01", "--codes-airbag",
                                       "12 05", "--moving", "--trace", trace});
        QVERIFY(sim.ready());
        Transcript t(trace);
        Main main;
        // One button per unit stands for "connected", even in rows that click another one. The
        // same button is awaited after the close, to show that the unit was connected again.
        const Button group = hicas ? Button::SelfDiagHICAS : Button::SelfDiagAirBag;
        if (hicas)
            main.window.connectHicas();
        else
            main.window.connectAirBag();
        QVERIFY(waitFor([&] { return main.window.buttonEnabled(group); }, 8000));

        t.mark();
        main.window.controls().button(Button(button))->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        QVERIFY2(waitFor([&] { return t.streamed() > 200; }, 5000), qPrintable(t.text()));
        feature::find(window)->close();
        QVERIFY2(waitFor([&] { return main.window.buttonEnabled(group); }, 8000), qPrintable(t.text()));
        checkPart(t, true);
    }

    void everyAnswerTwice();
    void logging_data();
    void logging();
    void activeTest();
    void activeTestWhileLogging_data();
    void activeTestWhileLogging();
    void hicasDisplayKeepsItsWindow_data();
    void hicasDisplayKeepsItsWindow();
    void addressWatch();
    void romRead_data();
    void romRead();
    void noByteBeforeItsAnswer();
};

// Logging with START and STOP on the real line: every record is whole, and the link goes back to idle.
void RealLineTest::logging_data()
{
    QTest::addColumn<bool>("hicas");
    QTest::newRow("engine") << false;
    QTest::newRow("HICAS") << true;
}

void RealLineTest::logging()
{
    QFETCH(bool, hicas);
    TestEnv env;
    const QString trace = env.folder() + "/trace.txt";
    SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A", "--moving", "--trace", trace});
    QVERIFY(sim.ready());
    const QString path = env.folder() + "/road.log";
    // Installed before any logging window exists, so that browsing gets this path without a dialog
    // waiting for a user. The test reads the same path back at the end.
    logs::installSaveFileAsker(std::make_shared<FixedSaveAnswer>(path));
    Transcript t(trace);
    Main main;
    if (hicas) {
        main.window.connectHicas();
        QVERIFY(waitFor([&] { return main.window.buttonEnabled(Button::DataLoggingHICAS); }, 8000));
        main.window.controls().button(Button::DataLoggingHICAS)->click();
    } else {
        main.window.connectEngine();
        QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));
        main.window.controls().button(Button::DataLogging)->click();
    }
    const QString name = hicas ? "HicasLoggingWindow" : "EngineLoggingWindow";
    QVERIFY(waitFor([&] { return feature::find(name) != nullptr; }, 5000));
    QVERIFY(waitFor([&] { return t.streamed() > 100; }, 5000));
    // The window was found by name only, so both casts are tried and the one that isn't null picks
    // the branch below. The check after them stops the test if the name belongs to neither class.
    auto *engineLog = qobject_cast<EngineLoggingWindow *>(feature::find(name));
    auto *hicasLog = qobject_cast<HicasLoggingWindow *>(feature::find(name));
    QVERIFY(engineLog || hicasLog);
    if (engineLog) {
        engineLog->btnBrowse()->click();
        engineLog->btnStart()->click();
        QVERIFY(engineLog->isLogging());
        QVERIFY(waitFor([&] { return engineLog->recordsWritten() >= 30; }, 8000));
    } else {
        hicasLog->browse();
        hicasLog->start();
        QVERIFY(hicasLog->isLogging());
        QVERIFY(waitFor([&] { return hicasLog->recordsWritten() >= 30; }, 8000));
    }
    // Escape arrives while the log is still running, and the test calls no stop first. Closing the
    // window therefore has to finish the file as well, or wholeRecords() would find a cut last
    // line and return -1.
    QTest::keyClick(feature::find(name), Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !feature::find(name); }, 2000));
    if (hicas)
        QVERIFY(waitFor([&] { return main.window.buttonEnabled(Button::DataLoggingHICAS); }, 8000));
    else
        QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));
    // At least 30 rather than exactly 30, since more records can be written between the end of the
    // wait and the close.
    QVERIFY2(wholeRecords(path) >= 30, qPrintable(QString::number(wholeRecords(path))));
    QVERIFY(env.messages->messages.empty());
}

// An active test runs and stops on the real line; the transcript holds the test and the display request once each.
void RealLineTest::activeTest()
{
    TestEnv env;
    const QString trace = env.folder() + "/trace.txt";
    SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", "80-8F", "--trace", trace});
    QVERIFY(sim.ready());
    Transcript t(trace);
    Main main;
    main.window.connectEngine();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));
    main.window.controls().button(Button::ActiveTest)->click();
    QVERIFY(waitFor([&] { return feature::find("ActiveTestWindow") != nullptr; }, 5000));
    auto *w = qobject_cast<ActiveTestWindow *>(feature::find("ActiveTestWindow"));
    QVERIFY(w);
    t.mark();
    w->startButton(6)->click();
    QVERIFY2(waitFor([&] { return t.streamed() > 200; }, 5000), qPrintable(t.text()));
    const QByteArray started = t.received();
    // The part must open with the stop and the test command, 30 0A 89 01, and end with F0. The
    // count of 0x0A covers every byte, register numbers included, so a display request that asked
    // for register 0A would fail here although the test was sent only once.
    QVERIFY2(started.startsWith(QByteArray("\x30\x0A\x89\x01", 4)) && started.count(char(0x0A)) == 1
                 && started.endsWith(char(0xF0)),
             qPrintable(t.text()));
    t.mark();
    QTest::mouseClick(w->stopButton(6), Qt::LeftButton);
    // The byte count alone isn't enough, as bytes of the old stream can still be traced after the
    // mark. A final F0 shows that the new request went out in full and that nothing followed it.
    QVERIFY(waitFor([&] { return t.received().endsWith(char(0xF0)) && t.streamed() > 100; }, 5000));
    // Stopping must go back to the plain display request, without the command byte 0x0A of the
    // test.
    QVERIFY2(!t.received().contains(char(0x0A)), qPrintable(t.text()));
    QVERIFY(w->startButton(6)->isEnabled());
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010" && main.window.buttonEnabled(Button::DataDisplay); },
                    8000));
}

// An active test run from a display that logs: once the test ends (its STOP, or its
// window closing), the line goes back to the display's stream with logging, the log
// keeps growing and its window still says it logs; the log's STOP keeps every record.
void RealLineTest::activeTestWhileLogging_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("test's STOP") << false;
    QTest::newRow("test's window closed") << true;
}

void RealLineTest::activeTestWhileLogging()
{
    QFETCH(bool, closeWindow);
    TestEnv env;
    const QString trace = env.folder() + "/trace.txt";
    SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", "80-8F", "--moving",
                                   "--trace", trace});
    QVERIFY(sim.ready());
    const QString path = env.folder() + "/road.log";
    logs::installSaveFileAsker(std::make_shared<FixedSaveAnswer>(path));
    Transcript t(trace);
    Main main;
    main.window.connectEngine();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));
    t.mark();
    main.window.controls().button(Button::DataDisplay)->click();
    QVERIFY(waitFor([&] { return feature::find("ClassicDataDisplay") != nullptr; }, 5000));
    auto *display = qobject_cast<DataDisplayWindow *>(feature::find("ClassicDataDisplay"));
    QVERIFY(display);
    QVERIFY(waitFor([&] { return t.received().endsWith(char(0xF0)) && t.streamed() > 100; }, 5000));
    display->btnDataLog()->click();
    // Looked up straight after the click with no wait, so the display has to open the logging
    // window within click() itself. The active test window is fetched in the same way further
    // down.
    auto *log = qobject_cast<EngineLoggingWindow *>(feature::find("EngineLoggingWindow"));
    QVERIFY(log);
    log->btnBrowse()->click();
    log->btnStart()->click();
    QVERIFY(log->isLogging());
    QVERIFY(waitFor([&] { return log->recordsWritten() >= 10; }, 5000));

    display->btnActiveTest()->click();
    auto *test = qobject_cast<ActiveTestWindow *>(feature::find("ActiveTestWindow"));
    QVERIFY(test);
    // The display is already streaming and logging at this point, so the new part should hold only
    // the switch to the active test.
    t.mark();
    test->startButton(6)->click();
    QVERIFY2(waitFor([&] { return t.received().endsWith(char(0xF0)) && t.streamed() > 100; }, 5000),
             qPrintable(t.text()));
    // Compares the whole part, not just its ends: one or more stops, the command 0A 89 01, then
    // the display's own request. A missing register or an extra byte fails.
    QVERIFY2(stopThen(t.received(), QByteArray("\x0A\x89\x01", 3) + displayRequest(main.window.link())), qPrintable(t.text()));
    checkPart(t, true);
    // The baseline is read after the new stream has started, so the 20 further records show that
    // the log is fed by that stream.
    std::int64_t records = log->recordsWritten();
    QVERIFY2(waitFor([&] { return log->recordsWritten() >= records + 20; }, 10000),
             qPrintable(QStringLiteral("stuck at %1 records").arg(log->recordsWritten())));

    t.mark();
    // The two rows part only here. Both ways of ending the test have to produce the same bytes and
    // leave the log running, so all the checks below are shared.
    if (closeWindow)
        test->close();
    else
        test->stopButton(6)->click();
    QVERIFY2(waitFor([&] { return t.received().endsWith(char(0xF0)) && t.streamed() > 100; }, 5000),
             qPrintable(t.text()));
    // This time nothing may stand between the stops and the display request; a leftover 0A 89 01
    // would make stopThen() false.
    QVERIFY2(stopThen(t.received(), displayRequest(main.window.link())), qPrintable(t.text()));
    checkPart(t, true);
    records = log->recordsWritten();
    QVERIFY2(waitFor([&] { return log->recordsWritten() >= records + 20; }, 10000),
             qPrintable(QStringLiteral("stuck at %1 records").arg(log->recordsWritten())));
    QVERIFY(log->isLogging());

    log->btnStop()->click();
    QVERIFY(!log->isLogging());
    // Logging has stopped, so the count is final and can be compared exactly: a lost record or one
    // cut short at the end shows up as a difference or as -1.
    QCOMPARE(wholeRecords(path), int(log->recordsWritten()));
    display->close();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010" && main.window.buttonEnabled(Button::DataDisplay); },
                    8000));
    QVERIFY(env.messages->messages.empty());
}

// The HICAS display keeps the window its chain opened when the design setting changes
// while it streams: that window keeps moving, and closing it connects the unit again.
void RealLineTest::hicasDisplayKeepsItsWindow_data()
{
    QTest::addColumn<bool>("modern");
    QTest::newRow("classic, then anti-aliased") << false;
    QTest::newRow("anti-aliased, then classic") << true;
}

void RealLineTest::hicasDisplayKeepsItsWindow()
{
    QFETCH(bool, modern);
    TestEnv env;
    const QString trace = env.folder() + "/trace.txt";
    SimUnits sim(SimLine::real(),
                 {"--hicas-part", "4N100", "--hicas-data", "50 01 2C 21 64 0A", "--moving", "--trace", trace});
    QVERIFY(sim.ready());
    Transcript t(trace);
    Main main(modern);
    main.window.connectHicas();
    QVERIFY(waitFor([&] { return main.window.buttonEnabled(Button::DataDisplayHICAS); }, 8000));
    t.mark();
    main.window.controls().button(Button::DataDisplayHICAS)->click();
    const QString opened = modern ? "HicasModernDisplay" : "HicasClassicDisplay";
    const QString other = modern ? "HicasClassicDisplay" : "HicasModernDisplay";
    auto *w = qobject_cast<HicasDisplayWindow *>(feature::find(opened));
    QVERIFY(w);
    QVERIFY2(waitFor([&] { return t.streamed() > 100; }, 5000), qPrintable(t.text()));

    // The dialog must open without blocking, because the lines that find it, fill it in and save
    // it run only after trigger() returns.
    main.window.controls().menus().mnuPreferences->trigger();
    auto *preferences = qobject_cast<PreferencesDialog *>(feature::find("PreferencesDialog"));
    QVERIFY(preferences);
    // Picks the design that isn't in use: index 0 when the test began with the modern one, index 1
    // otherwise. The box is found by its object name, so renaming it in the dialog breaks this
    // lookup.
    preferences->findChild<QComboBox *>("cmbGaugeDesign")->setCurrentIndex(modern ? 0 : 1);
    preferences->save();
    // Confirms that the change took effect; without it, a setting that never changed would let the
    // rest of the test pass for nothing.
    QCOMPARE(main.window.preferences().modernGauges(), !modern);

    // Frames still reach the window the chain opened: its wheel keeps turning.
    float angle = w->wheel().angle();
    int turns = 0;
    // Each poll compares the wheel with the last angle seen and counts at most one change. Five
    // changes are asked for because a single one could come from a frame already on its way when
    // the setting was saved.
    QVERIFY2(waitFor(
                 [&] {
                     if (w->wheel().angle() != angle) {
                         angle = w->wheel().angle();
                         ++turns;
                     }
                     return turns >= 5;
                 },
                 8000),
             qPrintable(QStringLiteral("%1 turns").arg(turns)));
    QVERIFY(!feature::find(other));
    w->close();
    QVERIFY2(waitFor([&] { return main.window.buttonEnabled(Button::DataDisplayHICAS); }, 8000), qPrintable(t.text()));
    checkPart(t, true);
    QVERIFY(env.messages->messages.empty());
}

// Address watch on the real line: the three addresses stream in, STOP and close go back to idle.
void RealLineTest::addressWatch()
{
    TestEnv env;
    const QString trace = env.folder() + "/trace.txt";
    SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace});
    QVERIFY(sim.ready());
    // Written before the window exists, so the watch finds its three addresses in the settings
    // when it opens.
    settings::write("AdrWatch", "Address1", "0012");
    settings::write("AdrWatch", "Address2", "1234");
    settings::write("AdrWatch", "Address3", "00FF");
    Transcript t(trace);
    Main main;
    main.window.connectEngine();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));
    main.window.controls().button(Button::AddressWatch)->click();
    QVERIFY(waitFor([&] { return feature::find("AddressWatchWindow") != nullptr; }, 5000));
    auto *w = qobject_cast<AddressWatchWindow *>(feature::find("AddressWatchWindow"));
    QVERIFY(w);
    t.mark();
    w->start();
    // The simulated memory: (a ^ a >> 8) & 0xFF.
    QVERIFY2(waitFor([&] { return w->lblCur(2)->text() == "FF"; }, 5000), qPrintable(t.text()));
    QCOMPARE(w->lblCur(0)->text(), QString("12"));
    QCOMPARE(w->lblCur(1)->text(), QString("26"));
    const QByteArray request = t.received();
    // One 0xC9 for each of the three addresses. None of the address bytes is C9 itself, so the
    // count isn't disturbed; keep that in mind when changing the addresses.
    QVERIFY2(request.count(char(0xC9)) == 3 && request.endsWith(char(0xF0)), qPrintable(t.text()));
    w->stop();
    w->close();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010" && main.window.buttonEnabled(Button::AddressWatch); },
                    8000));
}

// A ROM read of memory rich in 0xCF on the real line saves the bytes as they are.
void RealLineTest::romRead_data()
{
    QTest::addColumn<bool>("fast");
    QTest::newRow("fast") << true;
    QTest::newRow("slow") << false;
}

void RealLineTest::romRead()
{
    QFETCH(bool, fast);
    TestEnv env;
    const QString trace = env.folder() + "/trace.txt";
    const QString image = env.folder() + "/image.bin";
    // The same image path is used again at the end to load the expected bytes, so the saved file
    // is compared with the very memory the simulator was given.
    SimUnits sim(SimLine::real(), QStringList{"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace}
                                      + SimUnits::randomMemoryArgs(image, 11));
    QVERIFY(sim.ready());
    Transcript t(trace);
    Main main;
    main.window.connectEngine();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));
    main.window.controls().button(Button::RomData)->click();
    QVERIFY(waitFor([&] { return feature::find("RomReadWindow") != nullptr; }, 5000));
    auto *w = qobject_cast<RomReadWindow *>(feature::find("RomReadWindow"));
    QVERIFY(w);
    const QString path = env.folder() + "/rom.bin";
    w->txtPath()->setText(path);
    w->txtStart()->setText("8000");
    // The end address is included: 8000 to 81FF is 0x200 bytes, the length taken from the image
    // below.
    w->txtEnd()->setText("81FF");
    (fast ? w->optFast() : w->optSlow())->setChecked(true);
    w->startRead();
    // Relies on reading() being true as soon as startRead() returns; otherwise this wait would end
    // at once and the file would be checked too early.
    QVERIFY(waitFor([&] { return !w->reading(); }, 30000));
    // Checked before the file, so that a failed read is reported in the program's own words. The
    // inner test for an empty list keeps front() from being called when there is no message, as
    // the description may be evaluated even if the check passes.
    QVERIFY2(env.messages->messages.empty(),
             qPrintable(env.messages->messages.empty() ? QString() : env.messages->messages.front().text));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == SimUnits::image(image).mid(0x8000, 0x200));
    w->close();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010" && main.window.buttonEnabled(Button::RomData); },
                    8000));
}

// Connect and a display on the real line: no byte goes out while the unit is still sending
// (a stale tail holding 0xCF is not the stop answer).
void RealLineTest::noByteBeforeItsAnswer()
{
    TestEnv env;
    const QString trace = env.folder() + "/trace.txt";
    SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A", "--moving", "--trace", trace});
    QVERIFY(sim.ready());
    Transcript t(trace);
    Main main;
    main.window.connectEngine();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010"; }, 8000));
    main.window.controls().button(Button::DataDisplay)->click();
    QVERIFY(waitFor([&] { return t.streamed() > 400; }, 5000));
    feature::find("ClassicDataDisplay")->close();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F010" && main.window.buttonEnabled(Button::DataDisplay); },
                    8000));
    // mark() is never called here, so the check covers the whole trace, connect and probe
    // included, which the tests that mark after connecting leave out. Only early() is used,
    // because the first-byte rule of checkPart() is meant for a part that begins with a stop.
    QVERIFY2(t.early().isEmpty(), qPrintable(t.early().join(QStringLiteral("; ")) + "\n" + t.text()));
}

// The macro needs only the class declaration, so a slot may be defined after it and still be run.
QTEST_MAIN(RealLineTest)
// A unit or adapter that sends every answer twice: the probe finds what it finds on a clean
// line, and the functions still start, stream and end without a byte sent into a frame.
void RealLineTest::everyAnswerTwice()
{
    TestEnv env;
    // Filled in from the first connect, because the second one writes its results to the same
    // shared tables.
    QList<bool> clean;
    {
        // The braces end the first window and its simulator before the second pair starts, so the
        // two never run side by side.
        SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Main main;
        main.window.connectEngine();
        QVERIFY(waitFor([&] { return main.window.buttonEnabled(Button::DataDisplay); }, 8000));
        clean = probeResults();
    }
    const QString trace = env.folder() + "/trace.txt";
    // Same registers as in the clean run, so the probe must give the same flags, but another part
    // number, so the wait below can't be met by the number of the first unit.
    SimUnits sim(SimLine::real(), {"--ecu-part", "3F011", "--registers", "00-3A", "--moving", "--trace", trace});
    QVERIFY(sim.ready());
    // Covers all 256 byte values. The counter is an int because a quint8 would wrap from 255 to 0
    // and the loop would never end.
    for (int answer = 0; answer < 256; ++answer)
        QVERIFY(sim.duplicateAnswerTo(quint8(answer)));
    Transcript t(trace);
    Main main;
    main.window.connectEngine();
    QVERIFY(waitFor([&] { return main.window.ecuNo() == "3F011" && main.window.buttonEnabled(Button::DataDisplay); },
                    8000));
    // Flags are compared position by position, so a doubled answer taken for the reply to the next
    // question would show up as a wrong entry.
    QCOMPARE(probeResults(), clean);

    const QList<std::pair<Button, QString>> functions{
        {Button::DataDisplay, "ClassicDataDisplay"}, {Button::ActiveTest, "ActiveTestWindow"}, {Button::AddressWatch, "AddressWatchWindow"}};
    // All three functions run on one connection, so each has to leave the line fit for the next.
    // Only the data display streams by itself, which is why the byte count is awaited and checked
    // for that one alone.
    for (const auto &function : functions) {
        const Button button = function.first;
        const QString window = function.second;
        t.mark();
        main.window.controls().button(button)->click();
        QVERIFY2(waitFor([&] { return feature::find(window) != nullptr; }, 5000), qPrintable(window));
        if (button == Button::DataDisplay)
            QVERIFY2(waitFor([&] { return t.streamed() > 200; }, 5000), qPrintable(t.text()));
        feature::find(window)->close();
        QVERIFY2(waitFor([&] { return main.window.buttonEnabled(Button::DataDisplay); }, 8000), qPrintable(t.text()));
        checkPart(t, button == Button::DataDisplay);
    }
}

#include "tst_real_line.moc"
