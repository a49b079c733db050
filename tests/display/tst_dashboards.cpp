/*
 * Drives the classic and the modern dashboard from three sides: as pure calculations (alert step,
 * limits, layout), as windows fed with made-up frames, and as part of the whole program against a
 * simulated engine unit. The window cases go through Dash, which writes engine speed to cell 0 and
 * vehicle speed to cell 6 and then asks the window to redraw, so no link is needed. The file-wide
 * gauge selections are shared by these cases: buildCatalogue fills them, and it has to run before
 * a dashboard is built on them. The cases with a main window use that window's own selections,
 * values and link instead, and judge the traffic by the simulator's trace.
 */
#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "app/ui/MainWindow.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/StreamSelection.h"
#include "display/RequestList.h"
#include "common/ui/FeatureWindows.h"
#include "display/DashAlerts.h"
#include "display/DrawingSession.h"
#include "display/LiveDataStates.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/Beeper.h"
#include "display/ui/FilledShape.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "display/ui/ClassicDashboard.h"
#include "display/ui/ModernDashboard.h"
#include "link/ConnectStates.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "display/DashDisplay.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

// Lets the alert kind travel through a QTest data column (addColumn and QFETCH in alertSteps). The
// macro specialises a Qt template, so it has to stand at global scope, which is why it sits
// between the two unnamed namespaces.
Q_DECLARE_METATYPE(dash::Alert)

namespace {

using dash::kBlack;
using dash::kBlue;
using dash::kOrange;
using dash::kRed;

constexpr std::int32_t kGrey = 0x404040; // a gauge back colour that is none of the alert colours

// The catalogue as start-up builds it, with the dashboard on engine speed and vehicle speed.
void buildCatalogue()
{
    // The defaults have to be stored before the preferences are read back from the store. Callers
    // create their TestEnv first and write their own settings after this call.
    startup::writeDefaults("/opt");
    startup::StatusPanels panels;
    UserPreferences prefs;
    // A failing QVERIFY or QCOMPARE returns from this helper only; the calling test is marked as
    // failed but runs on.
    QVERIFY(startup::readPreferences(panels, prefs));
    buildEngineCatalogue(prefs, sel);
    // Dash::frame writes cells 0 and 6, so gauge 0 has to show parameter 0 and gauge 1 parameter
    // 6. This also proves that a selection changed by an earlier test has been put back.
    QCOMPARE(int(sel.dashSelection()[0]), 0);
    QCOMPARE(int(sel.dashSelection()[1]), 6);
}

// Both dashboards behind one face, so the alert and closing cases run on each.
struct Dash {
    // The dashboards are deleted through std::unique_ptr<Dash>, so the destructor has to be
    // virtual for the window in the derived struct to be destroyed.
    virtual ~Dash() = default;
    virtual QWidget *window() = 0;
    virtual std::int32_t fill(int i) = 0;
    virtual float gaugeValue(int i) = 0;
    virtual QWidget *pic(int i) = 0;
    virtual QWidget *caption(int i) = 0;
    virtual QWidget *area(int i) = 0;
    virtual QWidget *reading(int i) = 0;
    virtual QString readingText(int i) = 0;
    virtual QString title(int i) = 0;
    virtual bool showsReading(int i) = 0;
    // Plays the part of the stream: one decoded frame, then the redraw that follows it. Cells
    // other than 0 and 6 are left as they were, so a gauge set to another parameter gets no value
    // from here.
    void frame(float rpm, float speed)
    {
        live.decodeFrame([&](float *values, QString *) {
            values[0] = rpm;
            values[6] = speed;
            return true;
        });
        // window() hands out a plain QWidget, and DashDisplay is a separate base of the dashboard
        // classes, so the way from one to the other is a cross-cast that only dynamic_cast can
        // make.
        dynamic_cast<DashDisplay *>(window())->setDashDisplay();
    }
    // Kept in the base on purpose: it is constructed before the derived window that takes its
    // address and destroyed after it, so the window's pointer stays valid throughout.
    LiveValues live;
};

// Built with no owner, no link and no stream selection, only the live values and the shared
// selections. Whatever it shows therefore comes from frame().
struct Classic : Dash {
    ClassicDashboard w{nullptr, nullptr, &live, nullptr, &sel};
    QString readingText(int i) override { return w.lblValue(i)->text(); }
    QString title(int i) override { return w.lblName(i)->text(); }
    bool showsReading(int i) override { return w.gauge(i).showsReading(); }
    QWidget *window() override { return &w; }
    std::int32_t fill(int i) override { return w.sqAlert(i)->fillColor(); }
    float gaugeValue(int i) override { return w.gauge(i).value(); }
    QWidget *pic(int i) override { return w.picGauge(i); }
    QWidget *caption(int i) override { return w.lblAlert(i); }
    QWidget *area(int i) override { return w.sqAlert(i); }
    QWidget *reading(int i) override { return w.lblValue(i); }
};

// Built by its constructor and not by ModernDashboard::create, which the registered factory uses.
// The title is asked of the gauge itself here, where the classic design has a label for it.
struct Modern : Dash {
    ModernDashboard w{nullptr, nullptr, &live, nullptr, &sel};
    QString readingText(int i) override { return w.lblValue(i)->text(); }
    QString title(int i) override { return w.gauge(i).gaugeTitle(); }
    bool showsReading(int i) override { return w.gauge(i).showsReading(); }
    QWidget *window() override { return &w; }
    std::int32_t fill(int i) override { return w.sqAlert(i)->fillColor(); }
    float gaugeValue(int i) override { return w.gauge(i).value(); }
    QWidget *pic(int i) override { return w.picGauge(i); }
    QWidget *caption(int i) override { return w.lblAlert(i); }
    QWidget *area(int i) override { return w.sqAlert(i); }
    QWidget *reading(int i) override { return w.lblValue(i); }
};

// Each call gives a window with fresh live values, so no reading, peak or alert colour carries
// over from one design or data row to the next. The selections are the exception: both designs
// share them.
std::unique_ptr<Dash> makeDash(bool modern)
{
    if (modern)
        return std::make_unique<Modern>();
    return std::make_unique<Classic>();
}

// Trace lines of bytes the simulated unit received.
QStringList received(const QString &tracePath)
{
    // The whole trace is read again at each call, so callers note a count or size beforehand and
    // look at the difference. A file that cannot be opened gives an empty list, the same as no
    // bytes received.
    QFile file(tracePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList bytes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // simplified() folds runs of spaces and drops the line end, so a line counts when it has
        // exactly three fields with RX in the middle. The third field, such as 30, is kept as
        // text.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 3 && parts[1] == "RX")
            bytes << QString::fromLatin1(parts[2]);
    }
    return bytes;
}

// The factories copy the pointers, not what they point to, so the link, values and selections have
// to outlive any window opened through them. The names have to match those the tests look up with
// feature::find.
void registerDashboards(EcuLink *link, LiveValues *live, const StreamSelection *stream,
                        const GaugeSelections *selections = &sel)
{
    feature::registerWindow(QStringLiteral("ClassicDashboard"),
                            [=](QWidget *owner) { return new ClassicDashboard(owner, link, live, stream, selections); });
    feature::registerWindow(QStringLiteral("ModernDashboard"),
                            [=](QWidget *owner) { return ModernDashboard::create(owner, link, live, stream, selections); });
}

} // namespace

class DashboardsTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this after each test function and each data row, also after a failed one. The
    // beeper and the forced session failure are set through static calls and would otherwise reach
    // into the next test. The gauge selections are not reset here; buildCatalogue does that.
    void cleanup()
    {
        beeper::install(nullptr);
        DrawingSession::setStartFails(false);
    }

    void alertSteps_data()
    {
        QTest::addColumn<dash::Alert>("which");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("quiet");
        QTest::addColumn<bool>("beep");
        QTest::addColumn<int>("newFill"); // -1: left alone
        using A = dash::Alert;
        // The limit itself raises no alert: 6000 against 6000 gives no beep, and the area already
        // has its quiet colour, so no new fill is asked for.
        QTest::newRow("rpm at limit, quiet") << A::Rpm << 6000.0f << kGrey << kGrey << false << -1;
        // The area may still be orange from the last flash when the value drops to the limit. It
        // then goes back to quiet without a beep.
        QTest::newRow("rpm at limit after flash") << A::Rpm << 6000.0f << kOrange << kGrey << false << kGrey;
        // Half a revolution over the limit is enough. Were the reading cut to a whole number
        // first, 6000.5 would become 6000 and stay silent.
        QTest::newRow("rpm above starts orange") << A::Rpm << 6000.5f << kGrey << kGrey << true << kOrange;
        QTest::newRow("rpm orange back to quiet") << A::Rpm << 7000.0f << kOrange << kGrey << true << kGrey;
        // With a gauge back colour that is itself orange, the two flash colours are the same: the
        // area stays orange and only the beep tells of the alert.
        QTest::newRow("rpm quiet orange stays") << A::Rpm << 7000.0f << kOrange << kOrange << true << kOrange;
        // Speed flashes between red and blue and does not pass through the quiet colour while it
        // is too high, unlike engine speed, which alternates orange with quiet.
        QTest::newRow("speed above starts red") << A::Speed << 111.0f << kBlack << kBlack << true << kRed;
        QTest::newRow("speed red to blue") << A::Speed << 111.0f << kRed << kBlack << true << kBlue;
        QTest::newRow("speed blue to red") << A::Speed << 111.0f << kBlue << kBlack << true << kRed;
        QTest::newRow("speed below back to quiet") << A::Speed << 50.0f << kBlue << kBlack << false << kBlack;
    }
    void alertSteps()
    {
        QFETCH(dash::Alert, which);
        QFETCH(float, value);
        QFETCH(int, fill);
        QFETCH(int, quiet);
        QFETCH(bool, beep);
        QFETCH(int, newFill);
        const std::int16_t limit = which == dash::Alert::Rpm ? 6000 : 110;
        const dash::AlertStep step = dash::alertStep(which, value, limit, fill, quiet);
        QCOMPARE(step.beep, beep);
        // An empty fill means the colour is left alone; it is turned into -1 to match the column.
        QCOMPARE(step.fill.value_or(-1), newFill);
    }

    void limitsFallBack_data()
    {
        QTest::addColumn<QString>("rpm");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("rpmLimit");
        QTest::addColumn<int>("speedLimit");
        QTest::newRow("stored") << "6500" << "70" << 6500 << 70;
        QTest::newRow("missing") << "" << "" << 6000 << 110;
        QTest::newRow("not numbers") << "fast" << "1 1 0" << 6000 << 110;
        // Each value is beyond what a 16-bit limit can hold. Wrapped round, 70000 would become
        // 4464 and -40000 would become 25536, both plausible-looking limits, so the default has to
        // be taken instead.
        QTest::newRow("beyond 16 bits") << "70000" << "-40000" << 6000 << 110;
    }
    void limitsFallBack()
    {
        QFETCH(QString, rpm);
        QFETCH(QString, speed);
        QFETCH(int, rpmLimit);
        QFETCH(int, speedLimit);
        TestEnv env;
        settings::write("Dashboard", "RPM", rpm);
        settings::write("Dashboard", "Speed", speed);
        const dash::Limits limits = dash::readLimits();
        QCOMPARE(int(limits.rpm), rpmLimit);
        QCOMPARE(int(limits.speed), speedLimit);
    }

    // A tall screen in twips passes 32767 in the gauge height.
    void layoutSums_data()
    {
        QTest::addColumn<int>("widthPx");
        QTest::addColumn<int>("heightPx");
        QTest::newRow("800x600") << 800 << 600;
        QTest::newRow("3840x2160") << 3840 << 2160;
        QTest::newRow("2160x3840 portrait") << 2160 << 3840;
    }
    void layoutSums()
    {
        QFETCH(int, widthPx);
        QFETCH(int, heightPx);
        // Layout works in twips, 15 to a pixel here. For a height of 3840 pixels that is 57600
        // twips, and the gauge gets 57600 / 3 * 2 = 38400, which a 16-bit sum could not hold. At
        // 800x600 the column is 6000 wide, the gauge 6000 high and the alert area 3000.
        const auto l = dash::Layout::of(widthPx * 15, heightPx * 15);
        QCOMPARE(l.colW, widthPx * 15 / 2);
        QCOMPARE(l.gaugeH, heightPx * 15 / 3 * 2);
        QCOMPARE(l.alertH, heightPx * 15 / 3);
        QVERIFY(l.captionTop(0) > l.gaugeH);
    }

    // A damaged store: every broken value takes its start-up default and the window opens.
    void brokenSettingsFallBack()
    {
        TestEnv env;
        buildCatalogue();
        // Stored after buildCatalogue has written the defaults, so these are the values the window
        // reads. The three colours cover a word, an empty text and a number with a tail: 12x has
        // to give the default 255, not 12.
        settings::write("Display", "GaugeBack", "black");
        settings::write("Display", "GaugeName", "");
        settings::write("Display", "GaugeNeedle", "12x");
        settings::write("Dashboard", "RPM", "lots");
        ClassicDashboard w(nullptr, nullptr, nullptr, nullptr, &sel);
        w.show();
        QCOMPARE(w.colours().GaugeBack, 0);
        QCOMPARE(w.colours().GaugeName, 16776960);
        QCOMPARE(w.colours().GaugeNeedle, 255);
        QCOMPARE(int(w.limits().rpm), 6000);
        // The colours have to reach the shapes as well as the settings record: the quiet alert
        // area takes the gauge back colour, the caption the name colour and the needle's border
        // the needle colour.
        QCOMPARE(w.sqAlert(0)->fillColor(), 0);
        QCOMPARE(w.lblAlert(0)->foreColor(), 16776960);
        QCOMPARE(w.needle(0)->borderColor(), 255);
    }

    // Frames as (rpm, speed); after each, the beeps so far and both areas' fill colours.
    void alertsPerFrame_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QList<QPointF>>("frames");
        QTest::addColumn<QList<int>>("beeps");
        QTest::addColumn<QList<int>>("rpmFills");
        QTest::addColumn<QList<int>>("speedFills");
        for (bool modern : {false, true}) {
            // The quiet colour differs by design: the classic takes the stored gauge back colour,
            // set to grey by the test, while the modern stays black whatever is stored.
            const int q = modern ? kBlack : kGrey;
            const QByteArray tag = modern ? "modern " : "classic ";
            QTest::newRow(tag + "rpm at limit") << modern << QList<QPointF>{{6000, 50}} << QList<int>{0}
                                                << QList<int>{q} << QList<int>{q};
            // The area changes colour on each frame, but the beep comes on every one of them, also
            // on those where the area shows its quiet colour.
            QTest::newRow(tag + "rpm above five frames")
                << modern << QList<QPointF>(5, {6500, 50}) << QList<int>{1, 2, 3, 4, 5}
                << QList<int>{kOrange, q, kOrange, q, kOrange} << QList<int>(5, q);
            // The fourth frame is exactly at the limit of 110, so it adds no beep and takes the
            // area from red straight back to quiet.
            QTest::newRow(tag + "speed above three then below")
                << modern << QList<QPointF>{{800, 120}, {800, 120}, {800, 120}, {800, 110}}
                << QList<int>{1, 2, 3, 3} << QList<int>(4, q) << QList<int>{kRed, kBlue, kRed, q};
            // Each alert beeps for itself, so one frame over both limits counts two.
            QTest::newRow(tag + "both") << modern << QList<QPointF>{{7000, 150}} << QList<int>{2}
                                        << QList<int>{kOrange} << QList<int>{kRed};
        }
    }
    void alertsPerFrame()
    {
        QFETCH(bool, modern);
        QFETCH(QList<QPointF>, frames);
        QFETCH(QList<int>, beeps);
        QFETCH(QList<int>, rpmFills);
        QFETCH(QList<int>, speedFills);
        TestEnv env;
        buildCatalogue();
        // Has to be stored before makeDash, so that the classic dashboard is built with grey as
        // its quiet colour.
        settings::write("Display", "GaugeBack", QString::number(kGrey));
        // The beeper is shared with the installed slot so the test can go on reading the count,
        // which runs on over the frames and is not reset between them.
        auto counter = std::make_shared<CountingBeeper>();
        beeper::install(counter);
        auto d = makeDash(modern);
        d->window()->show();
        for (int i = 0; i < frames.size(); ++i) {
            d->frame(frames[i].x(), frames[i].y());
            QCOMPARE(counter->count, beeps[i]);
            QCOMPARE(d->fill(0), rpmFills[i]);
            QCOMPARE(d->fill(1), speedFills[i]);
        }
        QCOMPARE(d->gaugeValue(0), float(frames.last().x()));
        QCOMPARE(d->gaugeValue(1), float(frames.last().y()));
    }

    // Gauges on other parameters: the alerts still follow engine and vehicle speed.
    void alertsFollowSpeedCells()
    {
        TestEnv env;
        buildCatalogue();
        settings::write("Dashboard", "Gauge0", "3");
        settings::write("Dashboard", "Gauge1", "4");
        // The new gauge settings only take effect once the catalogue is built again, since that is
        // what fills the selections the dashboard reads.
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        auto counter = std::make_shared<CountingBeeper>();
        beeper::install(counter);
        LiveValues live;
        ClassicDashboard w(nullptr, nullptr, &live, nullptr, &sel);
        w.show();
        live.decodeFrame([](float *values, QString *) {
            // Cell 3 feeds gauge 0, while cells 0 and 6 are on no gauge. 6500 is over the 6000
            // limit and 50 under 110, so one beep and an orange first area show that the alerts
            // read their own cells, not the gauges.
            values[3] = 20;
            values[0] = 6500;
            values[6] = 50;
            return true;
        });
        w.setDashDisplay();
        QCOMPARE(counter->count, 1);
        QCOMPARE(w.sqAlert(0)->fillColor(), kOrange);
        QCOMPARE(w.gauge(0).value(), 20.0f);
    }

    // A new size: both designs keep their readings, and the classic its peak.
    // A gauge given another parameter in the settings while the stream runs shows that
    // parameter's name and scale, and no reading the stream does not carry.
    void gaugeChangedWhileStreaming()
    {
        TestEnv env;
        buildCatalogue();
        beeper::install(std::make_shared<CountingBeeper>());
        SharedData &data = shared();
        for (bool modern : {false, true}) {
            StreamSelection stream;
            LiveValues live;
            EcuLink link; // not open: the list is only built
            QVERIFY(requests::buildDashList(link, sel, stream, live)); // the stream asks for RPM and speed
            auto d = makeDash(modern);
            d->window()->setWindowState(Qt::WindowNoState);
            d->window()->resize(640, 480);
            d->window()->show();
            QCOMPARE(d->readingText(0), QString()); // nothing before the first frame
            d->frame(3000, 80);
            QCOMPARE(d->readingText(0), QString("3000"));
            sel.dashSelection()[0] = 7; // Battery Voltage, which the stream does not carry
            // A changed selection is picked up with the next frame, not at the moment it is set.
            // Frames here write cells 0 and 6 only, so parameter 7 has never had a value, and its
            // reading has to be blank rather than zero or the old 3000.
            d->frame(3200, 82);
            QCOMPARE(d->title(0), data.catalogue()[7].Name());
            QCOMPARE(d->readingText(0), QString());
            QVERIFY(!d->showsReading(0));
            // The peak label belongs to the classic design alone, and has to drop the old
            // parameter's 3000 along with the reading.
            if (!modern)
                QCOMPARE(static_cast<Classic *>(d.get())->w.lblMax(0)->text(), QString());
            sel.dashSelection()[0] = 6; // speed, which it does
            d->frame(3300, 84);
            QCOMPARE(d->title(0), data.catalogue()[6].Name());
            // The number format follows the parameter as well: speed has one decimal where engine
            // speed on the same gauge had none.
            QCOMPARE(d->readingText(0), QString("84.0"));
            // The selections outlive this pass, so the modern design would otherwise start with
            // speed on gauge 0 and fail its first check for 3000.
            sel.dashSelection()[0] = 0;
        }
    }

    // No frame arrives between the resize and the checks, so the reading and the classic's peak
    // have to survive the new layout by themselves and not be filled in again by the stream.
    void resizeWhileStreaming()
    {
        TestEnv env;
        buildCatalogue();
        beeper::install(std::make_shared<CountingBeeper>());
        for (bool modern : {false, true}) {
            auto d = makeDash(modern);
            // A window in a maximized state would not keep the size asked for, so that state is
            // cleared before the resize.
            d->window()->setWindowState(Qt::WindowNoState);
            d->window()->resize(640, 480);
            d->window()->show();
            d->frame(3000, 80);
            d->window()->resize(1280, 720);
            // Two columns, with two thirds of the height for the gauge: 1280 / 2 = 640 and 720 / 3
            // * 2 = 480.
            QCOMPARE(d->pic(0)->width(), 640);
            QCOMPARE(d->pic(0)->height(), 480);
            d->window()->grab().save(PictureFolder::ofProgram() + QStringLiteral("dashboard-resized-%1.png").arg(modern));
            QCOMPARE(d->gaugeValue(0), 3000.0f);
            if (!modern)
                QCOMPARE(static_cast<Classic *>(d.get())->w.lblMax(0)->text(), QString("3000"));
        }
    }

    void closing_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("how");
        // Six ways for each design, twelve rows, each with a window of its own because most of
        // them close it.
        for (bool modern : {false, true})
            for (const char *how : {"esc", "window", "gauge", "area", "caption", "reading"})
                QTest::newRow(QByteArray(modern ? "modern " : "classic ") + how) << modern << QString(how);
    }
    void closing()
    {
        QFETCH(bool, modern);
        QFETCH(QString, how);
        TestEnv env;
        buildCatalogue();
        auto d = makeDash(modern);
        QWidget *w = d->window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w, testwait::limitMs()));
        if (how == "esc")
            QTest::keyClick(w, Qt::Key_Escape);
        else if (how == "window")
            QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() - 2));
        else if (how == "gauge")
            QTest::mouseDClick(d->pic(1), Qt::LeftButton);
        else if (how == "area")
            QTest::mouseDClick(d->area(0), Qt::LeftButton, {}, QPoint(3, 3));
        else if (how == "caption")
            QTest::mouseDClick(d->caption(1), Qt::LeftButton);
        else
            QTest::mouseDClick(d->reading(0), Qt::LeftButton);
        // The gauge's reading keeps its double click; everything else closes the dashboard.
        QCOMPARE(w->isVisible(), how == "reading");
    }

    void endToEnd_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::newRow("classic") << false;
        QTest::newRow("modern") << true;
    }
    // Main window, simulator, Dashboard button: readings, alerts, Esc back to idle.
    void endToEnd()
    {
        QFETCH(bool, modern);
        TestEnv env;
        QTemporaryDir traceDir;
        const QString trace = traceDir.filePath("trace.txt");
        // 0x0190 x 12.5 = 5000 rpm, 0x28 x 2 = 80 km/h: both under the limits.
        // The unit finishes the frame in flight before it answers the stop, as real units do.
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--value", "00=01", "--value", "01=90",
                      "--value", "0B=28", "--stale", "--trace", trace});
        QVERIFY(sim.ready());
        // Both settings are stored before the main window loads its settings. GaugeDesign 1 makes
        // the Dashboard button open the modern design, 0 the classic.
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("Preferences", "GaugeDesign", modern ? "1" : "0");
        auto counter = std::make_shared<CountingBeeper>();
        beeper::install(counter);
        const QString name = modern ? "ModernDashboard" : "ClassicDashboard";

        MainWindow main;
        // The factories need the addresses of the main window's own members, so they can only be
        // registered once it exists, and have to be there before the Dashboard button is clicked.
        registerDashboards(&main.link(), &main.liveValues(), &main.streamSelection(), &main.gaugeSelections());
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        main.connectEngine();
        QVERIFY(waitFor([&] { return main.ecuNo() == "3F010"; }, 8000));
        main.controls().button(Button::DashBoard)->click();
        QVERIFY(waitFor([&] { return main.link().state() == LiveDataStates::kDashStream; }, 5000));
        QWidget *window = feature::find(name);
        QVERIFY(window);
        QVERIFY(window->isMaximized());
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window->windowTitle(), QString("Dashboard"));
        auto value = [&](int i) {
            return modern ? static_cast<ModernDashboard *>(window)->gauge(i).value()
                          : static_cast<ClassicDashboard *>(window)->gauge(i).value();
        };
        auto fill = [&](int i) {
            return modern ? static_cast<ModernDashboard *>(window)->sqAlert(i)->fillColor()
                          : static_cast<ClassicDashboard *>(window)->sqAlert(i)->fillColor();
        };
        // Nothing is stored for the gauge back colour here, so the classic's quiet colour is its
        // default, 0.
        const std::int32_t quiet = modern ? kBlack : 0;
        QVERIFY(waitFor([&] { return value(0) == 5000 && value(1) == 80; }, 3000));
        // The stream runs on for a while with both values under their limits, so that a wrong beep
        // has time to show.
        QTest::qWait(200);
        QCOMPARE(counter->count, 0);
        QCOMPARE(fill(0), quiet);
        QCOMPARE(fill(1), quiet);
        window->grab().save(PictureFolder::ofProgram() + name + "-quiet.png");

        // 0x01F4 = 6250 rpm, 0x3C = 120 km/h: both alerts, two beeps a frame. All three registers
        // change in one step, so no frame carries only one alert.
        QVERIFY(sim.setValues({{0x00, 0x01}, {0x01, 0xF4}, {0x0B, 0x3C}}));
        QVERIFY(waitFor([&] { return value(0) == 6250 && value(1) == 120; }, 3000));
        // Six beeps are three frames with both alerts, enough for the colours to have alternated.
        QVERIFY(waitFor([&] { return counter->count >= 6; }, 3000));
        // Both alerts of a frame sound within one redraw, so between frames the count is even. An
        // odd count would mean a frame that raised only one of them.
        QCOMPARE(counter->count % 2, 0);
        // How many frames have passed is not known, so either phase of the flash is accepted. For
        // speed the quiet colour is not among them.
        QVERIFY(fill(0) == kOrange || fill(0) == quiet);
        QVERIFY(fill(1) == kRed || fill(1) == kBlue);
        window->grab().save(PictureFolder::ofProgram() + name + "-alert.png");

        // Esc: one 0x30 with EcuLink::kIdleEntry, then the idle stream and the part number again.
        const int stopsBefore = received(trace).count("30");
        // Becomes null when the window is deleted, which tells a dashboard that is gone from one
        // that is only hidden.
        QPointer<QWidget> guard = window;
        QTest::keyClick(window, Qt::Key_Escape);
        // keyClick delivers the key before it returns, so the link has to be in this state at
        // once, with no wait in between.
        QCOMPARE(main.link().state(), EcuLink::kIdleEntry);
        QVERIFY(waitFor([&] { return main.link().state() == ConnectStates::kEngineIdle && main.ecuNo() == "3F010"; }, 5000));
        QVERIFY(waitFor([&] { return guard.isNull(); }, 1000));
        QVERIFY(main.buttonEnabled(Button::DashBoard));
        QCOMPARE(received(trace).count("30") - stopsBefore, 1);
        // The alert values are still set in the simulator, so a frame that still reached a
        // dashboard would beep during the pause.
        const int beepsAfter = counter->count;
        QTest::qWait(200);
        QCOMPARE(counter->count, beepsAfter);
    }

    // The modern dashboard whose drawing session will not start: one message, no window, idle link.
    void modernSessionFails()
    {
        TestEnv env;
        QTemporaryDir traceDir;
        const QString trace = traceDir.filePath("trace.txt");
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("Preferences", "GaugeDesign", "1");
        MainWindow main;
        registerDashboards(&main.link(), &main.liveValues(), &main.streamSelection(), &main.gaugeSelections());
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        main.connectEngine();
        QVERIFY(waitFor([&] { return main.ecuNo() == "3F010"; }, 8000));
        // Marks the end of the connect traffic; only bytes after it are judged below.
        const int before = received(trace).size();

        // Set only now, just before the click, so the failure meets the dashboard's opening and
        // nothing before it.
        DrawingSession::setStartFails(true);
        main.controls().button(Button::DashBoard)->click();
        QVERIFY(waitFor([&] { return main.link().state() == ConnectStates::kEngineIdle && main.ecuNo() == "3F010"; }, 5000));
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, QString("Error loading GDI+!"));
        QCOMPARE(env.messages->messages[0].title, QString("Dazide Torvane I"));
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Critical);
        QVERIFY(!feature::find("ModernDashboard"));
        QVERIFY(main.buttonEnabled(Button::DashBoard));
        // The button's stop and the one stop back to idle; no register request in between.
        const QStringList after = received(trace).mid(before);
        QCOMPARE(after.count("30"), 2);
        QVERIFY(!after.contains("5A"));
    }

    // The main window goes first (program end): the open dashboard goes with it and sends nothing.
    void mainWindowGoneFirst()
    {
        TestEnv env;
        buildCatalogue();
        QPointer<QWidget> dashboard;
        {
            // The inner block ends the main window's life while the dashboard is still open. The
            // dashboard was shown with the main window as its owner, so it has to be destroyed
            // with it and also drop out of what feature::find returns.
            MainWindow main;
            registerDashboards(&main.link(), &main.liveValues(), &main.streamSelection(), &main.gaugeSelections());
            dashboard = feature::show(QStringLiteral("ClassicDashboard"), &main);
            QVERIFY(dashboard);
            QCOMPARE(feature::find(QStringLiteral("ClassicDashboard")), dashboard.data());
        }
        QVERIFY(dashboard.isNull());
        QVERIFY(!feature::find(QStringLiteral("ClassicDashboard")));
    }

    // Built directly and shown although its session failed: it closes itself at once.
    void modernFailedShownClosesItself()
    {
        TestEnv env;
        buildCatalogue();
        DrawingSession::setStartFails(true);
        // Goes round ModernDashboard::create, so the object exists although its session failed.
        // The message comes from the constructor, before anything is shown.
        ModernDashboard w(nullptr, nullptr, nullptr, nullptr, &sel);
        QVERIFY(!w.loaded());
        QCOMPARE(int(env.messages->messages.size()), 1);
        w.show();
        // The close does not have to happen inside show(); the event loop gets up to a second to
        // carry it out.
        QVERIFY(waitFor([&] { return !w.isVisible(); }, 1000));
        w.setDashDisplay(); // no gauge set up: nothing happens
    }
};

// Makes the QApplication that the widgets need and runs the slots. The moc file has to be included
// after the class because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DashboardsTest)
#include "tst_dashboards.moc"

