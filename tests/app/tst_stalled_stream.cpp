#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "display/FrameDecoding.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/ClassicDataDisplay.h"
#include "display/ui/SpeedometerGauge.h"
#include "lang/Texts.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "support/FixedSaveAnswer.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// The log window's record fields for the values decoded last.
struct RecordOf : EngineLoggingWindow {
    static QStringList fields(EngineLoggingWindow &w) { return (w.*(&RecordOf::recordFields))(); }
};

// The main window connected to the simulated engine.
struct Connected {
    SimUnits sim;
    MainWindow main;
    explicit Connected(const QStringList &args) : sim(SimLine::real(), QStringList{"--ecu-part", "3F010", "--registers", "00-3A", "--moving"} + args) {}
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
};

// The last frame of `count` data bytes in `bytes` (a stream, cut off anywhere) that the line
// proves: the last whole one when the next header's two bytes follow it, or when nothing does
// and it ends in no 0xFF; otherwise (a frame a byte short followed by the next header's 0xFF
// would look the same) the one before it, which the last one's header proved.
QByteArray lastProvenFrame(const QByteArray &bytes, int count)
{
    const qsizetype length = count + 2;
    const auto header = [&](qsizetype p) { return p + 1 < bytes.size() && bytes[p] == char(0xFF) && bytes[p + 1] == char(count); };
    qsizetype p = 0;
    while (p < bytes.size() && !(header(p) && header(p + length)))
        ++p;
    if (p == bytes.size())
        return {};
    while (p + 2 * length <= bytes.size())
        p += length;
    const qsizetype after = bytes.size() - (p + length);
    if (after == 1 || (after == 0 && bytes[p + length - 1] == char(0xFF)))
        p -= length;
    return p < 0 ? QByteArray() : bytes.mid(p, length);
}

} // namespace

// A unit that stops sending mid-stream: the live windows say within seconds that
// their readings are not current, the log gets nothing for the gap, and the note
// goes as soon as frames come again.
class StalledStreamTest : public QObject {
    Q_OBJECT
private slots:
    void toldAndCleared_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("window");
        QTest::newRow("data display") << false << int(Button::DataDisplay) << false << "ClassicDataDisplay";
        QTest::newRow("modern data display") << false << int(Button::DataDisplay) << true << "ModernDataDisplay";
        QTest::newRow("dashboard") << false << int(Button::DashBoard) << false << "ClassicDashboard";
        QTest::newRow("modern dashboard") << false << int(Button::DashBoard) << true << "ModernDashboard";
        QTest::newRow("logging") << false << int(Button::DataLogging) << false << "EngineLoggingWindow";
        QTest::newRow("HICAS display") << true << int(Button::DataDisplayHICAS) << false << "HicasClassicDisplay";
    }
    void toldAndCleared()
    {
        QFETCH(bool, hicas);
        QFETCH(int, button);
        QFETCH(bool, modern);
        QFETCH(QString, window);
        TestEnv env;
        SimUnits sim(SimLine::real(), {"--ecu-part", "3F010", "--hicas-part", "4N100", "--registers", "00-3A", "--moving"});
        QVERIFY(sim.ready());
        const QString path = env.folder() + "/gap.log";
        logs::installSaveFileAsker(std::make_shared<FixedSaveAnswer>(path));
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("Preferences", "GaugeDesign", modern ? "1" : "0");
        registerFeatureWindows();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        if (hicas) {
            main.connectHicas();
            QVERIFY(waitFor([&] { return main.buttonEnabled(Button::DataDisplayHICAS); }, 8000));
        } else {
            main.connectEngine();
            QVERIFY(waitFor([&] { return main.ecuNo() == "3F010"; }, 8000));
        }
        main.controls().button(Button(button))->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }, 5000));
        QWidget *w = feature::find(window);
        auto *log = qobject_cast<EngineLoggingWindow *>(w);
        if (log) {
            log->btnBrowse()->click();
            log->btnStart()->click();
            QVERIFY(waitFor([&] { return log->recordsWritten() >= 10; }, 5000));
        }
        // The window's stream runs and its reader takes frames.
        QVERIFY(waitFor([&] { return main.link().streamWatch().framed(); }, 5000));
        QCOMPARE(stallnotice::shown(w), QString());
        QVERIFY(sim.command("silent on"));
        QVERIFY(waitFor([&] { return !stallnotice::shown(w).isEmpty(); }, 3000));
        QCOMPARE(stallnotice::shown(w), log ? QString("No data from the unit for 2 seconds: nothing is logged until data comes.")
                                            : QString("No data from the unit for 2 seconds: the values shown are old."));
        const auto written = log ? log->recordsWritten() : 0;
        QTest::qWait(1000);
        if (log)
            QCOMPARE(log->recordsWritten(), written);

        QVERIFY(sim.command("silent off"));
        QVERIFY(waitFor([&] { return stallnotice::shown(w).isEmpty(); }, 3000));
        if (log)
            QVERIFY(waitFor([&] { return log->recordsWritten() > written; }, 3000));
        w->close();
    }

    // A unit that takes the request but sends no frame: the display shows no number, no needle
    // and no peak, and the user is told; the first frame clears the notice.
    void noFrameNoNumber()
    {
        TestEnv env;
        Connected rig({});
        QVERIFY(rig.connect());
        QVERIFY(rig.sim.command("frameless on"));
        rig.main.controls().button(Button::DataDisplay)->click();
        QVERIFY(waitFor([&] { return feature::find("ClassicDataDisplay") != nullptr; }, 5000));
        auto *w = qobject_cast<ClassicDataDisplay *>(feature::find("ClassicDataDisplay"));
        QVERIFY(w);
        QVERIFY(waitFor([&] { return !stallnotice::shown(w).isEmpty(); }, 5000));
        // Nothing was ever shown: no word of values that are not current.
        QCOMPARE(stallnotice::shown(w), QString("No data has come from the unit yet: no values are shown."));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(w->face(i).value->text(), QString());
            QCOMPARE(w->face(i).max->text(), QString());
            QVERIFY(!w->gauge(i)->showsReading());
        }
        QVERIFY(rig.sim.command("frameless off"));
        QVERIFY(waitFor([&] { return stallnotice::shown(w).isEmpty() && w->gauge(0)->showsReading(); }, 5000));
        QVERIFY(!w->face(0).value->text().isEmpty());
        w->close();
    }

    // The line is lost while a live window shows values: its notice names the lost line, and
    // keeps it once the link has left its stream.
    void lostLineTold_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("dashboard") << int(Button::DashBoard) << "ClassicDashboard";
        QTest::newRow("data display") << int(Button::DataDisplay) << "ClassicDataDisplay";
    }
    void lostLineTold()
    {
        QFETCH(int, button);
        QFETCH(QString, window);
        TestEnv env;
        Connected rig({});
        QVERIFY(rig.connect());
        rig.main.controls().button(Button(button))->click();
        QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }, 5000));
        QWidget *w = feature::find(window);
        QVERIFY(waitFor([&] { return rig.main.link().streamWatch().framed(); }, 5000));
        QVERIFY(rig.sim.pullCable());
        const QString lost = "The connection to the unit was lost: the values shown are old.";
        QVERIFY(waitFor([&] { return stallnotice::shown(w) == lost; }, 5000));
        QVERIFY(waitFor([&] { return !rig.main.link().streamWatch().watching(); }, 5000));
        QCOMPARE(stallnotice::shown(w), lost);
    }

    // The stream pauses: the log's last record is the last frame the line proves, not one or
    // two before it.
    void lastFrameBeforeAPause()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        Connected rig({"--trace", trace});
        const QString path = env.folder() + "/pause.log";
        logs::installSaveFileAsker(std::make_shared<FixedSaveAnswer>(path));
        QVERIFY(rig.connect());
        rig.main.controls().button(Button::DataLogging)->click();
        QVERIFY(waitFor([&] { return feature::find("EngineLoggingWindow") != nullptr; }, 5000));
        auto *log = qobject_cast<EngineLoggingWindow *>(feature::find("EngineLoggingWindow"));
        QVERIFY(log);
        log->btnBrowse()->click();
        log->btnStart()->click();
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 5; }, 5000));
        const int mark = SimUnits::traceLines(trace);
        QVERIFY(waitFor([&] { return log->recordsWritten() >= 10; }, 5000));
        QVERIFY(rig.sim.command("silent on"));
        QVERIFY(waitFor([&] { return !stallnotice::shown(log).isEmpty(); }, 5000));
        log->btnStop()->click();

        const QByteArray frame = lastProvenFrame(SimUnits::streamed(trace, mark), rig.main.streamSelection().frameLength());
        QVERIFY(!frame.isEmpty());
        QVERIFY(decoding::getFullData(frame, rig.main.streamSelection(), rig.main.liveValues(), decoding::kNoWideBandRatio,
                                      rig.main.preferences()));
        const QString expected = RecordOf::fields(*log).join(QStringLiteral(", "));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        QVERIFY(lines.size() > 10);
        QCOMPARE(QString::fromLatin1(lines.last().trimmed()).section(QStringLiteral(", "), 1), expected);
        log->close();
    }
};

QTEST_MAIN(StalledStreamTest)
#include "tst_stalled_stream.moc"
