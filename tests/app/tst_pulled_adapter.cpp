#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "display/ui/DataDisplayWindow.h"
#include "lang/Texts.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/ui/RomReadWindow.h"
#include "units/ui/HicasLoggingWindow.h"
#include "units/ui/AirBagCodesWindow.h"

#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

const QList<Button> kUnitFunctions{Button::DataDisplay,      Button::DataLogging,       Button::SelfDiag,
                                   Button::SpeedTrial,       Button::DashBoard,         Button::Trip,
                                   Button::ActiveTest,       Button::RomData,           Button::AddressWatch,
                                   Button::MapTrace,         Button::SelfDiagAirBag,    Button::PastSelfDiagAirBag,
                                   Button::DiscNoAirBag,     Button::DataDisplayHICAS,  Button::DataLoggingHICAS,
                                   Button::SelfDiagHICAS,    Button::ActiveTestHICAS};

struct Program {
    Program()
    {
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
    }
    MainWindow main;
};

// The lines of a log file; every one must have ended with CR LF.
QStringList logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    if (!all.endsWith("\r\n"))
        return {QStringLiteral("unterminated")};
    QStringList lines = QString::fromLatin1(all).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

} // namespace

// The adapter is pulled while a unit function runs: the user is told once, naming the
// port; the unit functions are switched off; a running log ends with every record it
// wrote; Connect brings the link back.
class PulledAdapterTest : public QObject {
    Q_OBJECT
private slots:
    void whileLogging_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::newRow("engine log") << false;
        QTest::newRow("HICAS log") << true;
    }
    void whileLogging()
    {
        QFETCH(bool, hicas);
        TestEnv env;
        auto sim = std::make_unique<SimUnits>(QStringList{"--ecu-part", "3F010", "--registers", "00-3A",
                                                          "--hicas-part", "4N100", "--moving", "--stale", "--batch", "1-16"});
        QVERIFY(sim->ready());
        const QString device = sim->device();
        settings::write("DataLog", "Path", env.folder() + "/");
        Program p;
        const Button group = hicas ? Button::DataLoggingHICAS : Button::DataLogging;
        if (hicas)
            p.main.connectHicas();
        else
            p.main.connectEngine();
        QVERIFY(waitFor([&] { return p.main.buttonEnabled(group); }, 8000));

        p.main.controls().button(group)->click();
        const QString name = hicas ? "HicasLoggingWindow" : "EngineLoggingWindow";
        QVERIFY(waitFor([&] { return feature::find(name) != nullptr; }, 5000));
        QWidget *w = qobject_cast<QWidget *>(feature::find(name));
        auto *engineLog = qobject_cast<EngineLoggingWindow *>(w);
        auto *hicasLog = qobject_cast<HicasLoggingWindow *>(w);
        QVERIFY(engineLog || hicasLog);
        auto records = [&] { return engineLog ? engineLog->recordsWritten() : hicasLog->recordsWritten(); };
        QLineEdit *path = engineLog ? engineLog->txtPath() : hicasLog->txtPath();
        QPushButton *start = engineLog ? engineLog->btnStart() : hicasLog->btnStart();
        QPushButton *stop = engineLog ? engineLog->btnStop() : hicasLog->btnStop();
        path->setText("pulled.log");
        start->click();
        QVERIFY(stop->isEnabled());
        QVERIFY(waitFor([&] { return records() >= 3; }, 8000));

        QVERIFY(sim->command("close"));
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 5000));
        const RecordedMessage &m = env.messages->messages.front();
        QVERIFY2(m.text.contains(" 1 (" + device + ")"), qPrintable(m.text));
        QVERIFY2(m.text.contains(QString::number(records())), qPrintable(m.text));
        QVERIFY(!stop->isEnabled());
        QVERIFY(!start->isEnabled());
        for (Button b : kUnitFunctions)
            QVERIFY2(!p.main.buttonEnabled(b), qPrintable(QString::number(int(b))));
        QVERIFY(p.main.buttonEnabled(Button::ConnectEngine) && p.main.buttonEnabled(Button::ConnectHICAS));

        // Every record the window wrote is in the file, each a whole line after the header.
        const QStringList lines = logLines(env.folder() + "/pulled.log");
        QCOMPARE(lines.size(), int(records()) + 1);
        QVERIFY(lines.first().startsWith("Time"));
        const int fields = int(lines.first().split(", ").size());
        for (const QString &line : lines)
            QCOMPARE(int(line.split(", ").size()), fields);

        // Told once only, however long the line stays away.
        QTest::qWait(300);
        QCOMPARE(env.messages->messages.size(), std::size_t(1));

        // The adapter comes back (a new line on the same port number): Connect recovers.
        sim = std::make_unique<SimUnits>(QStringList{"--ecu-part", "BACK1", "--hicas-part", "4N200"});
        QVERIFY(sim->ready());
        w->close();
        if (hicas)
            p.main.connectHicas();
        else
            p.main.connectEngine();
        QVERIFY(waitFor([&] { return p.main.buttonEnabled(group); }, 8000));
        QCOMPARE(hicas ? p.main.ecuNoHICAS() : p.main.ecuNo(), QString(hicas ? "4N200" : "BACK1"));
        QCOMPARE(env.messages->messages.size(), std::size_t(1));
    }

    // Function windows left open through the lost line: after Connect each is closed or
    // usable, the function opens a window that works, and the labels show the unit now
    // connected (on the lost line they show none).
    void windowsLeftOpen_data()
    {
        QTest::addColumn<int>("unit"); // 0 engine, 1 HICAS, 2 air bag
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("window");
        QTest::newRow("ROM read") << 0 << int(Button::RomData) << "RomReadWindow";
        QTest::newRow("engine logging") << 0 << int(Button::DataLogging) << "EngineLoggingWindow";
        QTest::newRow("HICAS logging") << 1 << int(Button::DataLoggingHICAS) << "HicasLoggingWindow";
        QTest::newRow("air-bag codes") << 2 << int(Button::SelfDiagAirBag) << "AirBagCodesWindow";
        QTest::newRow("data display") << 0 << int(Button::DataDisplay) << "ClassicDataDisplay";
    }
    void windowsLeftOpen()
    {
        QFETCH(int, unit);
        QFETCH(int, function);
        QFETCH(QString, window);
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        auto sim = std::make_unique<SimUnits>(QStringList{"--ecu-part", "3F010", "--registers", "00-3A",
                                                          "--hicas-part", "4N100", "--codes-airbag", "41"});
        QVERIFY(sim->ready());
        settings::write("DataLog", "Path", env.folder() + "/");
        Program p;
        auto connectUnit = [&] {
            if (unit == 0)
                p.main.connectEngine();
            else if (unit == 1)
                p.main.connectHicas();
            else
                p.main.connectAirBag();
        };
        const Button button = Button(function);
        connectUnit();
        QVERIFY(waitFor([&] { return p.main.buttonEnabled(button); }, 8000));
        p.main.controls().button(button)->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }, 5000));
        const QPointer<QWidget> leftOpen = feature::find(window);
        if (qobject_cast<DataDisplayWindow *>(leftOpen.data())) // showing values when the line goes
            QVERIFY(waitFor([&] { return p.main.link().streamWatch().framed(); }, 5000));
        QVERIFY(sim->command("close"));
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 5000));
        QCOMPARE(p.main.ecuNo(), QString("#####"));
        QCOMPARE(p.main.ecuNoHICAS(), QString("#####"));
        if (auto *display = qobject_cast<DataDisplayWindow *>(leftOpen.data())) {
            // Not looking live: the no-data notice, and nothing to start from it. The notice
            // stays once the link has left its stream.
            const QString lost = "The connection to the unit was lost: the values shown are old.";
            QCOMPARE(stallnotice::shown(display), lost);
            QVERIFY(!display->btnDataLog()->isEnabled() && !display->btnActiveTest()->isEnabled());
            QVERIFY(waitFor([&] { return !p.main.link().streamWatch().watching(); }, 5000));
            QCOMPARE(stallnotice::shown(display), lost);
        }

        sim = std::make_unique<SimUnits>(QStringList{"--ecu-part", "BACK1", "--registers", "00-3A", "--hicas-part",
                                                     "4N200", "--codes-airbag", "41", "--trace", trace});
        QVERIFY(sim->ready());
        connectUnit();
        QVERIFY(waitFor([&] { return p.main.buttonEnabled(button); }, 8000));
        QCOMPARE(p.main.ecuNo(), QString(unit == 0 ? "BACK1" : "#####"));
        QCOMPARE(p.main.ecuNoHICAS(), QString(unit == 1 ? "4N200" : "#####"));
        // Its chain died with the line: the window is closed, not left open dead.
        QVERIFY(!leftOpen);

        // The function works again, in the window it opens now.
        p.main.controls().button(button)->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }, 5000));
        QWidget *w = feature::find(window);
        if (auto *rom = qobject_cast<RomReadWindow *>(w)) {
            QVERIFY(rom->btnRead()->isEnabled());
        } else if (auto *log = qobject_cast<DataLogWindow *>(w)) {
            QVERIFY(log->btnStart()->isEnabled());
            log->txtPath()->setText("back.log");
            log->btnStart()->click();
            QVERIFY(waitFor([&] { return log->recordsWritten() >= 3; }, 8000));
        } else if (auto *codes = qobject_cast<AirBagCodesWindow *>(w)) {
            QVERIFY(waitFor([&] { return codes->btnReset()->isEnabled(); }, 5000));
            const qsizetype before = SimUnits::received(trace).size();
            codes->reset();
            QVERIFY(waitFor([&] { return codes->faultText() == "No DTC is detected\r\n"; }, 8000));
            QVERIFY(SimUnits::received(trace).mid(before).contains(char(0xC1)));
        } else if (auto *display = qobject_cast<DataDisplayWindow *>(w)) {
            QVERIFY(display->btnDataLog()->isEnabled());
            QCOMPARE(stallnotice::shown(display), QString());
        } else {
            QFAIL("unexpected window");
        }
        // The lost line, told once. Pulled in the middle of a request, the unit may still wait
        // for its argument: Connect asked for the ignition cycle first (answered OK).
        std::size_t lost = 0;
        for (const RecordedMessage &m : env.messages->messages)
            if (m.text != langText(texts::LinkIgnitionCycle))
                ++lost;
        QCOMPARE(lost, std::size_t(1));
    }

    // A ROM read under way when the line goes: the read ends with the bytes it has on disk.
    void whileReadingRom()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--batch", "1-16"});
        QVERIFY(sim.ready());
        Program p;
        p.main.connectEngine();
        QVERIFY(waitFor([&] { return p.main.buttonEnabled(Button::RomData); }, 8000));
        p.main.controls().button(Button::RomData)->click();
        QVERIFY(waitFor([&] { return feature::find("RomReadWindow") != nullptr; }, 5000));
        auto *w = qobject_cast<RomReadWindow *>(feature::find("RomReadWindow"));
        QVERIFY(w);
        const QString path = env.folder() + "/rom.bin";
        w->txtPath()->setText(path);
        w->txtStart()->setText("0000");
        w->txtEnd()->setText("7FFF");
        w->startRead();
        QVERIFY(waitFor([&] { return w->prgBar()->value() >= 64; }, 10000));

        QVERIFY(sim.command("close"));
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 5000));
        QVERIFY(!w->reading());
        QVERIFY(!w->btnStop()->isEnabled());
        // A read cut short: nothing under the chosen name, its bytes in the .part beside it.
        QVERIFY(!QFile::exists(path));
        QFile out(path + ".part");
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray written = out.readAll();
        QVERIFY(written.size() >= 64 && written.size() % 8 == 0);
        QVERIFY2(env.messages->messages.front().text.contains(QString::number(written.size())),
                 qPrintable(env.messages->messages.front().text));
        QVERIFY(w->lblStatus()->text().contains(QString::number(written.size())));
        QVERIFY(!p.main.buttonEnabled(Button::RomData));
    }
};

QTEST_MAIN(PulledAdapterTest)
#include "tst_pulled_adapter.moc"
