#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/WideBandReadings.h"
#include "display/ui/ModernGauge.h"
#include "display/ui/ModernDashboard.h"
#include "display/ui/ModernDataDisplay.h"
#include "driving/ui/ModernWideBandWindow.h"
#include "logs/DataLogFile.h"
#include "logs/OpenFileAsker.h"
#include "logs/ui/ModernReplayWindow.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "support/PictureFolder.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

// Every anti-aliased window that redraws its gauges on a resize keeps a gauge in alert on
// its red face, as the gauge's value label stays red.

namespace {

const QString kPng = PictureFolder::ofProgram();
constexpr int kWbo2Entry = 24;

// The start-up settings and the catalogue built from them, as after a program start.
void buildCatalogue()
{
    QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
    startup::StatusPanels panels;
    UserPreferences prefs;
    QVERIFY(startup::readPreferences(panels, prefs));
    buildEngineCatalogue(prefs, sel);
}

// A catalogue entry with its alert on from the middle of its scale; returns the scale's top.
float alertFromMiddle(int entry)
{
    GaugeInfo &info = shared().catalogue()[std::size_t(entry)];
    info.setVAlert(true);
    info.setWarnVal(info.minVal() + (info.maxVal() - info.minVal()) / 2);
    return float(info.maxVal());
}

class AnswerAsker : public logs::OpenFileAsker {
public:
    explicit AnswerAsker(QString answer) : answer(std::move(answer)) {}
    QString ask(const logs::OpenFileQuestion &) override { return answer; }
    QString answer;
};

// One window with its first gauge driven into alert.
struct AlertWindow {
    std::unique_ptr<QWidget> window;
    std::function<const ModernGauge *()> gauge;
    QWidget *picture = nullptr;
};

AlertWindow dataDisplay()
{
    const int entry = sel.gaugeSelection()[0];
    const float top = alertFromMiddle(entry);
    auto *live = new LiveValues;
    auto *w = static_cast<ModernDataDisplay *>(ModernDataDisplay::create(nullptr, nullptr, live, nullptr, &sel));
    live->setParent(w);
    AlertWindow a{std::unique_ptr<QWidget>(w), [w] { return w->gauge(0); }, w->picGauge(0)};
    live->setValue(std::size_t(entry), top);
    w->setDataDisplay();
    return a;
}

AlertWindow dashboard()
{
    const int entry = sel.dashSelection()[0];
    const float top = alertFromMiddle(entry);
    auto *live = new LiveValues;
    auto *w = new ModernDashboard(nullptr, nullptr, live, nullptr, &sel);
    live->setParent(w);
    AlertWindow a{std::unique_ptr<QWidget>(w), [w] { return &w->gauge(0); }, w->picGauge(0)};
    live->setValue(std::size_t(entry), top);
    w->setDashDisplay();
    return a;
}

AlertWindow wideBand()
{
    const float top = alertFromMiddle(kWbo2Entry);
    auto *readings = new WideBandReadings;
    auto *w = new ModernWideBandWindow(nullptr, readings);
    readings->setParent(w);
    AlertWindow a{std::unique_ptr<QWidget>(w), [w] { return &w->gauge(); }, w->picGauge()};
    readings->setValue(WideBandReadings::kRatio, top);
    readings->setCurrent(true); // a reading, not a status
    w->WBO2show();
    return a;
}

// A log of one catalogue column at the top of its scale; record 1 shows once loaded.
AlertWindow replayWindow(const QString &folder)
{
    const int entry = sel.gaugeSelection()[0];
    const float top = alertFromMiddle(entry);
    const QString path = folder + QStringLiteral("/alert.log");
    datalog::DataLogFile file;
    if (!file.create(path, datalog::headerLine({shared().catalogue()[std::size_t(entry)].Name()})))
        return {};
    for (int r = 0; r < 3; ++r)
        file.writeRecord(datalog::recordLine(std::uint64_t(r) * 63, {datalog::valueText(top)}));
    file.close();
    logs::installOpenFileAsker(std::make_shared<AnswerAsker>(path));
    auto *w = static_cast<ModernReplayWindow *>(ModernReplayWindow::create(nullptr));
    AlertWindow a{std::unique_ptr<QWidget>(w), [w] { return w->gauge(0); }, w->picGauge(0)};
    w->browse();
    waitFor([&] { return !w->isLoading(); });
    logs::installOpenFileAsker(nullptr);
    return a;
}

// The face's background, left of the scale and above the foot band.
QColor faceAt(QWidget *picture)
{
    const QImage image = picture->grab().toImage();
    return image.pixelColor(image.width() / 30 + 3, image.height() / 2);
}

} // namespace

class ModernAlertFacesTest : public QObject {
    Q_OBJECT

private slots:
    void alertFaceAcrossResizes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("data display") << QStringLiteral("data display");
        QTest::newRow("dashboard") << QStringLiteral("dashboard");
        QTest::newRow("replay") << QStringLiteral("replay");
        QTest::newRow("wide band") << QStringLiteral("wide band");
    }
    void alertFaceAcrossResizes()
    {
        QFETCH(QString, window);
        TestEnv env;
        buildCatalogue();
        QTemporaryDir dir;
        AlertWindow a = window == "data display" ? dataDisplay()
                        : window == "dashboard"  ? dashboard()
                        : window == "replay"     ? replayWindow(dir.path())
                                                 : wideBand();
        QVERIFY(a.window);
        QVERIFY(env.messages->messages.empty());
        a.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.window.get(), testwait::limitMs()));
        QVERIFY(a.gauge()->alertOn());
        QVERIFY(waitFor([&] { return faceAt(a.picture) == QColor(Qt::red); }, 5000));
        for (const QSize size : {QSize(900, 640), QSize(700, 500), QSize(1000, 760)}) {
            const int oldWidth = a.picture->width();
            a.window->resize(size);
            QVERIFY(waitFor([&] { return a.picture->width() != oldWidth; }, 5000));
            QVERIFY(a.gauge()->alertOn());
            QCOMPARE(faceAt(a.picture), QColor(Qt::red));
        }
        if (qEnvironmentVariableIsSet("TORVANE_KEEP_PNG"))
            QVERIFY(a.window->grab().save(kPng + "alert-face-" + QString(window).replace(' ', '-') + ".png"));
    }
};

QTEST_MAIN(ModernAlertFacesTest)
#include "tst_modern_alert_faces.moc"

