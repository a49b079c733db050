#include "app/LinkNotices.h"
#include "params/GaugeSelections.h"
#include "app/StartupSettings.h"
#include "app/ui/MainWindow.h"
#include "params/SharedData.h"
#include "params/LiveValues.h"
#include "params/StreamSelection.h"
#include "link/EcuLink.h"
#include "display/RequestList.h"
#include "common/ui/FeatureWindows.h"
#include "display/DrawingSession.h"
#include "display/GaugeColours.h"
#include "display/LiveDataStates.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/DisplayLayout.h"
#include "display/ui/ClassicDataDisplay.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "display/ui/ModernDataDisplay.h"
#include "link/ConnectStates.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "settings/GaugeSelection.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "display/LiveDisplay.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <limits>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

const QString kPng = PictureFolder::ofProgram();

void registerDisplays(EcuLink *link, LiveValues *live, const StreamSelection *stream,
                      const GaugeSelections *selections = &sel)
{
    feature::registerWindow(QStringLiteral("ClassicDataDisplay"),
                            [=](QWidget *owner) { return ClassicDataDisplay::create(owner, link, live, stream, selections); });
    feature::registerWindow(QStringLiteral("ModernDataDisplay"),
                            [=](QWidget *owner) { return ModernDataDisplay::create(owner, link, live, stream, selections); });
}

// The start-up settings and the catalogue built from them, as after a program start.
void buildCatalogue()
{
    QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
    startup::StatusPanels panels;
    UserPreferences prefs;
    QVERIFY(startup::readPreferences(panels, prefs));
    buildEngineCatalogue(prefs, sel);
}

// Bytes the program sent to the simulated unit, from its trace.
int sentCount(const QString &trace, const QString &hex)
{
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.endsWith(" RX " + hex.toLatin1()))
            ++n;
    return n;
}

// The main window connected to the simulated engine; the display windows registered.
struct Connected {
    QString trace;
    SimUnits sim;
    MainWindow window;

    explicit Connected(const QString &tracePath, const QStringList &values)
        : trace(tracePath), sim(QStringList{"--ecu-part", "3F010", "--registers", "00-3A", "--trace", tracePath} + values)
    {
    }
    bool connect()
    {
        if (!sim.ready())
            return false;
        settings::write("Comms", "ComPortAuto", "0");
        registerDisplays(&window.link(), &window.liveValues(), &window.streamSelection(), &window.gaugeSelections());
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        window.connectEngine();
        return waitFor([&] { return window.ecuNo() == "3F010"; }, 8000);
    }
    bool idleAgain()
    {
        return waitFor([&] { return window.link().state() == ConnectStates::kEngineIdle && window.ecuNo() == "3F010"; }, 5000)
               && window.buttonEnabled(Button::DataDisplay);
    }
};

// RPM 0x0140 x 12.5 = 4000, speed 0x3C x 2 = 120 km/h; closed throttle and air con off.
const QStringList kValues = {"--value", "00=01", "--value", "01=40", "--value", "0B=3C", "--value", "13=05"};

} // namespace

class DataDisplayWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("colW");
        QTest::addColumn<int>("rowH");
        QTest::addColumn<int>("pitch"); // of the lamp lines
        QTest::newRow("opening size") << 14070 << 11010 << 3517 << 3058 << 3058 / 9;
        // 1500 pixels tall: rowH x 3 and the lamp rows pass 32767 twips.
        QTest::newRow("tall") << 28800 << 22500 << 7200 << 6250 << 6250 / 9;
        // Wide: a ninth of a row is less than a line of 48 points, so the lines stand a line apart.
        QTest::newRow("large screen") << 57600 << 32400 << 14400 << 9000 << 1152;
        QTest::newRow("tiny") << 3 << 5 << 0 << 1 << 0;
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, colW);
        QFETCH(int, rowH);
        QFETCH(int, pitch);
        const DisplayLayout l = DisplayLayout::fromOuterSize(width, height);
        QCOMPARE(l.lampPitch, pitch);
        QCOMPARE(l.colW, colW);
        QCOMPARE(l.rowH, rowH);
        QCOMPARE(l.cellsFit(), colW > 0);
        QCOMPARE(l.cell(11), QRect(3 * colW, 2 * rowH, colW, rowH));
        QCOMPARE(l.dataLogButton(), QRect(3 * colW + colW / 10, 3 * rowH, colW / 2, rowH / 5));
        QCOMPARE(l.activeTestButton().top(), 3 * rowH + rowH / 5);
        QCOMPARE(l.registerLabel(7), QPoint(colW + colW / 5, 3 * rowH + 3 * pitch));
        QCOMPARE(l.stateLabel(8), QPoint(2 * colW + colW / 10, 3 * rowH));
        QVERIFY(l.stateLabel(11).y() >= l.cell(11).bottom()); // lamps under the gauges, never wrapped round
        // Neighbouring cells meet in pixels too: no seam between them.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(DisplayLayout::toPixels(l.cell(i)).right() + 1, DisplayLayout::toPixels(l.cell(i + 1)).left());
    }

    void lampColours_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("back");
        const int none = 0x123456;
        QTest::newRow("off") << "" << "Off" << "Off" << 0x00FF00;
        QTest::newRow("rich") << "" << "Rich" << "Rich" << 0x00FF00;
        QTest::newRow("on") << "Off" << "On" << "On" << 0x0000FF;
        QTest::newRow("high") << "" << "High" << "High" << 0x0000FF;
        QTest::newRow("lean") << "" << "Lean" << "Lean" << 0x0000FF;
        QTest::newRow("low") << "" << "Low" << "Low" << 0x0080FF;
        QTest::newRow("same text untouched") << "On" << "On" << "On" << none;
        QTest::newRow("empty ignored") << "On" << "" << "On" << none;
        QTest::newRow("other ignored") << "Off" << "on" << "Off" << none;
    }
    void lampColours()
    {
        QFETCH(QString, before);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(int, back);
        AutoSizeLabel label(before, nullptr);
        label.setBackColor(0x123456);
        DataDisplayWindow::ChangelblOnOff(label, value);
        QCOMPARE(label.text(), text);
        QCOMPARE(label.backColor(), back);
    }

    void lampMap_data()
    {
        QTest::addColumn<QList<int>>("flags");
        QTest::addColumn<QList<int>>("lamps");
        QTest::newRow("none") << QList<int>{0, 0, 0, 0} << QList<int>{};
        QTest::newRow("0x21 only") << QList<int>{0, 0, 0, 1} << QList<int>{12};
        QTest::newRow("0x1E and 0x13, register order") << QList<int>{1, 1, 0, 0} << QList<int>{0, 2, 3, 4, 5, 6, 7};
        QTest::newRow("flag 2 is not on") << QList<int>{2, 0, 1, 0} << QList<int>{9, 10, 11};
    }
    void lampMap()
    {
        QFETCH(QList<int>, flags);
        QFETCH(QList<int>, lamps);
        TestEnv env;
        const std::uint8_t regs[] = {0x13, 0x13, 0x13, 0x13, 0x13, 0x1E, 0x1E, 0x1E, 0x1E, 0x1F, 0x1F, 0x1F, 0x21};
        for (int j = 0; j < 13; ++j) {
            shared().registerBits()[j].iniStr = regs[j];
            shared().registerBits()[j].Name = j == 1 || j == 8 ? QString() : QStringLiteral("bit %1").arg(j);
        }
        for (int r = 0; r < 4; ++r)
            sel.gaugeSelection()[12 + r] = std::uint8_t(flags[r]);
        const auto map = DataDisplayWindow::buildLampMap(sel);
        QCOMPARE(QList<int>(map.begin(), map.end()), lamps);
    }

    // A colour that does not convert falls back to its start-up default; the window still opens.
    void badColoursFallBack()
    {
        TestEnv env;
        buildCatalogue();
        settings::write("Display", "GaugeBack", "abc");
        settings::write("Display", "GaugeNeedle", "");
        settings::write("Display", "GaugeName", "99999999999");
        settings::write("Display", "GaugeMax", "255");
        const GaugeColours c = GaugeColours::read();
        QCOMPARE(c.GaugeBack, 0);
        QCOMPARE(c.GaugeNeedle, 255);
        QCOMPARE(c.GaugeName, 16776960);
        QCOMPARE(c.GaugeMax, 255);
        QCOMPARE(c.GaugeWindow, -2147483633);
        QCOMPARE(display_settings::wholeNumber("Dashboard", "RPM", 6000), 6000);
        settings::write("Dashboard", "RPM", "x");
        QCOMPARE(display_settings::wholeNumber("Dashboard", "RPM", 6000), 6000);

        ClassicDataDisplay window(nullptr, nullptr, nullptr, nullptr, &sel);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testwait::limitMs()));
        QCOMPARE(window.face(0).picture->backColor(), 0);
        QCOMPARE(window.face(0).needle->borderColor(), 255);
        QCOMPARE(window.face(0).max->foreColor(), 255);
    }

    // Load: lamp texts 0 to 11 emptied, names, lamp rows, captions; then the readings and lamps.
    void classicLoadAndShow()
    {
        TestEnv env;
        buildCatalogue();
        SharedData &data = shared();
        LiveValues live;
        auto setLamp = [&](std::size_t bit, const QString &text) {
            live.decodeFrame([&](float *, QString *lampTexts) {
                lampTexts[bit] = text;
                return true;
            });
        };
        setLamp(3, "On");
        setLamp(12, "Lean");
        ClassicDataDisplay window(nullptr, nullptr, &live, nullptr, &sel);
        QCOMPARE(live.lampText(3), QString());
        QCOMPARE(live.lampText(12), QString("Lean"));
        QCOMPARE(window.windowTitle(), QString("Data Display"));
        QCOMPARE(window.btnDataLog()->text(), QString("Data Logging"));
        QCOMPARE(window.btnActiveTest()->text(), QString("Active Test"));
        QCOMPARE(window.face(0).name->text(), data.catalogue()[sel.gaugeSelection()[0]].Name());
        QVERIFY(!window.lampMap().empty());
        const int last = int(window.lampMap().size()) - 1;
        QCOMPARE(window.lblRegister(last)->text(), " - " + data.registerBits()[window.lampMap().back()].Name);
        if (last + 1 < DataDisplayWindow::kLampRows)
            QCOMPARE(window.lblRegister(last + 1)->text(), QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testwait::limitMs()));
        const int W = window.frameGeometry().width() * 15, H = window.frameGeometry().height() * 15;
        QCOMPARE(window.face(5).picture->geometry().topLeft(),
                 QPoint(twips::toPixels(W / 4), twips::toPixels((H - H / 6) / 3)));

        live.setValue(sel.gaugeSelection()[0], 3000);
        setLamp(window.lampMap()[0], "Off");
        window.setDataDisplay();
        QCOMPARE(window.gauge(0)->value(), 3000.0f);
        QCOMPARE(window.face(0).value->text(), QString("3000"));
        QCOMPARE(window.face(0).max->text(), QString("3000"));
        QCOMPARE(window.lblOnOff(0)->text(), QString("Off"));
        QCOMPARE(window.lblOnOff(0)->backColor(), 0x00FF00);
        // The user's reset: no peak until the next reading.
        QTest::mouseClick(window.face(0).max, Qt::LeftButton);
        QCOMPARE(window.face(0).max->text(), QString());
        live.setValue(sel.gaugeSelection()[0], 1000);
        window.setDataDisplay();
        QCOMPARE(window.face(0).max->text(), QString("1000"));
    }

    // A value nobody read (a duty cycle without its inputs in the frame) shows no reading on
    // either design: no text, no needle or arc; the peak stays with the last reading.
    void noReadingShowsNoText_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::newRow("classic") << false;
        QTest::newRow("modern") << true;
    }
    void noReadingShowsNoText()
    {
        QFETCH(bool, modern);
        TestEnv env;
        buildCatalogue();
        SharedData &data = shared();
        LiveValues live;
        auto setValue = [&](float value) { live.setValue(sel.gaugeSelection()[0], value); };
        data.catalogue()[sel.gaugeSelection()[0]].setDecPointNum(0);
        std::unique_ptr<QWidget> window(modern ? ModernDataDisplay::create(nullptr, nullptr, &live, nullptr, &sel)
                                               : new ClassicDataDisplay(nullptr, nullptr, &live, nullptr, &sel));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testwait::limitMs()));
        auto show = [&] {
            if (modern)
                static_cast<ModernDataDisplay *>(window.get())->setDataDisplay();
            else
                static_cast<ClassicDataDisplay *>(window.get())->setDataDisplay();
        };
        auto text = [&] {
            return modern ? static_cast<ModernDataDisplay *>(window.get())->lblValue(0)->text()
                          : static_cast<ClassicDataDisplay *>(window.get())->face(0).value->text();
        };
        auto showsReading = [&] {
            return modern ? static_cast<ModernDataDisplay *>(window.get())->gauge(0)->showsReading()
                          : static_cast<ClassicDataDisplay *>(window.get())->gauge(0)->showsReading();
        };
        // Opened before any frame: nothing shows.
        QCOMPARE(text(), QString());
        QVERIFY(!showsReading());
        if (!modern) {
            QCOMPARE(static_cast<ClassicDataDisplay *>(window.get())->face(0).max->text(), QString());
            QVERIFY(!static_cast<ClassicDataDisplay *>(window.get())->face(0).needle->isVisible());
        }
        setValue(3000);
        show();
        QCOMPARE(text(), QString("3000"));
        QVERIFY(showsReading());
        setValue(std::numeric_limits<float>::quiet_NaN());
        show();
        QCOMPARE(text(), QString());
        QVERIFY(!showsReading());
        if (modern)
            QCOMPARE(static_cast<ModernDataDisplay *>(window.get())->gauge(0)->value(),
                     float(shared().catalogue()[sel.gaugeSelection()[0]].minVal()));
        else
            QVERIFY(!static_cast<ClassicDataDisplay *>(window.get())->face(0).needle->isVisible());
        if (!modern)
            QCOMPARE(static_cast<ClassicDataDisplay *>(window.get())->face(0).max->text(), QString("3000"));
        setValue(2000);
        show();
        QCOMPARE(text(), QString("2000"));
    }

    // Cells given other parameters in the settings while the display streams: each shows its
    // new parameter's name, scale and format, and a reading only where the stream carries it.
    void cellChangedWhileStreaming_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::newRow("classic") << false;
        QTest::newRow("modern") << true;
    }
    void cellChangedWhileStreaming()
    {
        QFETCH(bool, modern);
        TestEnv env;
        buildCatalogue();
        SharedData &data = shared();
        EcuLink link;
        showLinkNotices(link);
        StreamSelection stream;
        LiveValues live;
        QVERIFY(requests::iniFullData(link, sel, stream, live)); // the stream asks for the default cells
        std::unique_ptr<QWidget> window(modern ? ModernDataDisplay::create(nullptr, nullptr, &live, nullptr, &sel)
                                               : new ClassicDataDisplay(nullptr, nullptr, &live, nullptr, &sel));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testwait::limitMs()));
        auto *classic = qobject_cast<ClassicDataDisplay *>(window.get());
        auto *anti = qobject_cast<ModernDataDisplay *>(window.get());
        QVERIFY(modern ? anti != nullptr : classic != nullptr);
        auto show = [&] { dynamic_cast<LiveDisplay *>(window.get())->setDataDisplay(); };
        auto text = [&](int i) { return modern ? anti->lblValue(i)->text() : classic->face(i).value->text(); };
        auto title = [&](int i) { return modern ? anti->gauge(i)->gaugeTitle() : classic->face(i).name->text(); };
        const int rpm = sel.gaugeSelection()[0], speed = sel.gaugeSelection()[1], battery = 7;
        QVERIFY(speed != battery && rpm != battery);
        live.setValue(std::size_t(rpm), 3200);
        live.setValue(std::size_t(speed), 44);
        show();
        QCOMPARE(text(0), QString("3200"));
        // Cell 0 to Battery Voltage (not in the stream), cell 1 to engine speed (in it).
        sel.gaugeSelection()[0] = std::uint8_t(battery);
        sel.gaugeSelection()[1] = std::uint8_t(rpm);
        show();
        QCOMPARE(title(0), data.catalogue()[std::size_t(battery)].Name());
        QCOMPARE(text(0), QString());
        QCOMPARE(title(1), data.catalogue()[std::size_t(rpm)].Name());
        QCOMPARE(text(1), QString("3200"));
        if (modern) {
            QCOMPARE(anti->gauge(0)->scaleMax(), data.catalogue()[std::size_t(battery)].maxVal());
            QVERIFY(!anti->gauge(0)->showsReading());
        } else {
            QVERIFY(!classic->face(0).needle->isVisible());
            QCOMPARE(classic->face(0).max->text(), QString());
            QCOMPARE(classic->face(1).max->text(), QString("3200"));
        }
    }

    // Decimals beyond a byte go to the arc gauge as the parameter's built-in decimals.
    void modernDecimalsFallBack()
    {
        TestEnv env;
        buildCatalogue();
        SharedData &data = shared();
        GaugeInfo &cell0 = data.catalogue()[sel.gaugeSelection()[0]];
        const std::int32_t builtIn = data.catalogue()[sel.gaugeSelection()[1]].decPointNum();
        data.catalogue()[sel.gaugeSelection()[1]].setDecPointNum(300);
        cell0.setDecPointNum(1);
        std::unique_ptr<QWidget> window(ModernDataDisplay::create(nullptr, nullptr, nullptr, nullptr, &sel));
        QVERIFY(window);
        auto *modern = static_cast<ModernDataDisplay *>(window.get());
        QCOMPARE(int(modern->gauge(0)->valueDecimals()), 1);
        QCOMPARE(int(modern->gauge(1)->valueDecimals()), builtIn);
        QCOMPARE(modern->gauge(0)->gaugeTitle(), cell0.Name());
    }

    // Without a main window there is no link to stop: a failed start shows its message only.
    void modernStartFailsAlone()
    {
        TestEnv env;
        buildCatalogue();
        DrawingSession::setStartFails(true);
        QWidget *window = ModernDataDisplay::create(nullptr, nullptr, nullptr, nullptr, &sel);
        DrawingSession::setStartFails(false);
        QVERIFY(!window);
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, QString("Error loading GDI+!"));
        QCOMPARE(env.messages->messages[0].title, QString("Dazide Torvane I"));
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Critical);
    }

    // The whole road with the simulated engine, for both looks: button, window, readings,
    // logging button, Esc, one stop on the wire, idle stream again.
    void endToEnd_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::newRow("classic") << false;
        QTest::newRow("modern") << true;
    }
    void endToEnd()
    {
        QFETCH(bool, modern);
        TestEnv env;
        settings::write("Preferences", "GaugeDesign", modern ? "1" : "0");
        const QString name = modern ? "ModernDataDisplay" : "ClassicDataDisplay";
        // The unit finishes the frame in flight before it answers the stop, as real units do.
        Connected rig(env.folder() + "/trace.txt", kValues + QStringList{"--moving", "--stale"});
        QVERIFY(rig.connect());
        QCOMPARE(rig.window.preferences().modernGauges(), modern);

        rig.window.controls().button(Button::DataDisplay)->click();
        QVERIFY(waitFor([&] { return rig.window.link().state() == LiveDataStates::kShowing; }, 5000));
        auto *display = qobject_cast<DataDisplayWindow *>(feature::find(name));
        QVERIFY(display);
        QVERIFY(display->isVisible());
        QVERIFY(!rig.window.buttonEnabled(Button::DataDisplay));
        SharedData &data = shared();
        const LiveValues &live = rig.window.liveValues();
        auto reading = [&](int cell) {
            return modern ? static_cast<ModernDataDisplay *>(display)->gauge(cell)->value()
                          : static_cast<ClassicDataDisplay *>(display)->gauge(cell)->value();
        };
        QVERIFY(waitFor([&] { return live.value(0) == 4000.0f && reading(0) == 4000.0f; }, 5000));
        QCOMPARE(reading(1), 120.0f);
        QVERIFY(waitFor([&] { return reading(2) == live.value(rig.window.gaugeSelections().gaugeSelection()[2]); }, 2000));
        QCOMPARE(display->lblOnOff(0)->text(), live.lampText(display->lampMap()[0]));
        // The unit's readings move (those of cells 0 and 1 stand): the gauge of cell 2 follows
        // them, each shown as the value of its parameter.
        QSet<float> shown;
        QVERIFY(waitFor([&] {
            if (reading(2) == live.value(rig.window.gaugeSelections().gaugeSelection()[2]))
                shown << reading(2);
            return shown.size() >= 4;
        }));
        display->grab().save(kPng + (modern ? "data-display-modern.png" : "data-display-classic.png"));

        // Saved in the settings while the stream runs: cell 0 to Fuel Temperature, which the
        // stream does not carry, cell 1 to engine speed, which it does. Each shows its new
        // parameter, with no reading the unit did not send, and the stream asks for the new
        // selection: the new cell shows its readings too, in the same window.
        selection::DisplayChoice choice;
        for (int i = 0; i < 12; ++i)
            choice.gauges[std::size_t(i)] = rig.window.gaugeSelections().gaugeSelection()[std::size_t(i)];
        for (int r = 0; r < 4; ++r)
            choice.registers[std::size_t(r)] = rig.window.gaugeSelections().gaugeSelection()[std::size_t(12 + r)] == 1;
        choice.gauges[0] = 9;
        choice.gauges[1] = 0;
        QCOMPARE(selection::saveDisplaySelection(rig.window.gaugeSelections(), choice), selection::SaveResult::Saved);
        auto title = [&](int cell) {
            return modern ? static_cast<ModernDataDisplay *>(display)->gauge(cell)->gaugeTitle()
                          : static_cast<ClassicDataDisplay *>(display)->face(cell).name->text();
        };
        auto text = [&](int cell) {
            return modern ? static_cast<ModernDataDisplay *>(display)->lblValue(cell)->text()
                          : static_cast<ClassicDataDisplay *>(display)->face(cell).value->text();
        };
        QVERIFY(waitFor([&] { return title(0) == data.catalogue()[9].Name() && title(1) == data.catalogue()[0].Name(); },
                        5000));
        QVERIFY(waitFor([&] { return !text(1).isEmpty() && reading(1) == live.value(0); }, 5000));
        QVERIFY(waitFor([&] { return !std::isnan(live.value(9)) && !text(0).isEmpty(); }, 5000));
        QVERIFY(waitFor([&] { return rig.window.link().state() == LiveDataStates::kShowing; }, 5000));
        QCOMPARE(rig.window.streamSelection().display(), rig.window.gaugeSelections().gaugeSelection());
        QCOMPARE(qobject_cast<DataDisplayWindow *>(feature::find(name)), display);

        // Logging needs its window: without one nothing changes; with one the stream is also logged.
        feature::registerWindow("EngineLoggingWindow", [](QWidget *) { return nullptr; });
        display->btnDataLog()->click();
        QCOMPARE(rig.window.link().state(), LiveDataStates::kShowing);
        feature::registerWindow("EngineLoggingWindow", [](QWidget *owner) { return new QWidget(owner); });
        display->btnDataLog()->click();
        QCOMPARE(rig.window.link().state(), LiveDataStates::kShowingAndLogging);
        QVERIFY(feature::find("EngineLoggingWindow"));
        feature::find("EngineLoggingWindow")->close();
        rig.window.link().setState(LiveDataStates::kShowing);
        display->btnActiveTest()->click(); // not built yet: nothing opens
        QVERIFY(display->isVisible());

        const int stopsBefore = sentCount(rig.trace, "30");
        QTest::keyClick(display, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !feature::find(name); }, 2000));
        QVERIFY(rig.idleAgain()); // the stop has reached the units before the idle stream came back
        QTest::qWait(300);        // an absence: a second stop would have reached them by now
        QCOMPARE(sentCount(rig.trace, "30"), stopsBefore + 1);
    }

    // The drawing session does not start: one message, no window, one stop, idle again.
    void modernStartFailsOnTheLink()
    {
        TestEnv env;
        settings::write("Preferences", "GaugeDesign", "1");
        Connected rig(env.folder() + "/trace.txt", kValues);
        QVERIFY(rig.connect());
        DrawingSession::setStartFails(true);
        const int stopsBefore = sentCount(rig.trace, "30");
        const int requestsBefore = sentCount(rig.trace, "5A");
        rig.window.controls().button(Button::DataDisplay)->click();
        QVERIFY(rig.idleAgain());
        DrawingSession::setStartFails(false);
        QTest::qWait(300); // an absence: a second message or stop would have come by now
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, QString("Error loading GDI+!"));
        QVERIFY(!feature::find("ModernDataDisplay"));
        QCOMPARE(sentCount(rig.trace, "30"), stopsBefore + 2); // the button's and the one stop
        QCOMPARE(sentCount(rig.trace, "5A"), requestsBefore); // no register was requested
    }

    // Closing after the main window is gone sends nothing (and does not crash).
    void closeWithoutMainWindow()
    {
        TestEnv env;
        buildCatalogue();
        QVERIFY(!MainWindow::instance());
        ClassicDataDisplay window(nullptr, nullptr, nullptr, nullptr, &sel);
        window.show();
        window.close();
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(DataDisplayWindowsTest)
#include "tst_data_display_windows.moc"

