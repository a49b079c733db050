#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "lang/Texts.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "support/FixedSaveAnswer.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QPushButton>
#include <QTest>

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
        QCOMPARE(stallnotice::shown(w), langText(texts::StreamStalled));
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
};

QTEST_MAIN(StalledStreamTest)
#include "tst_stalled_stream.moc"
