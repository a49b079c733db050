#include "params/GaugeSelections.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "params/UserPreferences.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "common/KeyWriter.h"
#include "settings/ParamRanges.h"
#include "settings/Preferences.h"
#include "platform/Tick.h"
#include "support/PictureFolder.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/SelfDiagStates.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QScreen>
#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QDir>
#include <QTest>

namespace {


class CountingControl : public NoWideBandControl {
public:
    void disconnectPort() override { ++disconnects; }
    int disconnects = 0;
};

// What start-up gave the program, as text.
QStringList startState(const UserPreferences &prefs, const GaugeSelections &sel)
{
    const SharedData &d = shared();
    QStringList state{QString::number(double(prefs.speedCorrection())), QString::number(prefs.timingCorrection()),
                      QString::number(sel.frameLength()), QString::number(sel.dashFrameLength())};
    for (const auto cell : sel.gaugeSelection())
        state << QString::number(cell);
    for (const auto cell : sel.dashSelection())
        state << QString::number(cell);
    for (const GaugeInfo &g : d.catalogue())
        state << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(g.Name())
                     .arg(g.minVal())
                     .arg(g.warnVal())
                     .arg(g.maxVal())
                     .arg(g.decPointNum())
                     .arg(g.tickerNum())
                     .arg(g.subTickerNum())
                     .arg(g.vAlert());
    return state;
}

// A first run under `writer` whose user saves the preferences (a tyre that gives 1.02) and
// the range of engine speed with `decimal` places and minimum; or, for `legacy`, the texts
// an earlier version stored. Then a fresh start under `reader`: what it gave the program.
QStringList localeRoundTrip(const QString &writer, const QString &reader, const QString &decimal, bool legacy)
{
    const QLocale before;
    TestEnv env;
    const QString folder = QStringLiteral(TORVANE_BINARY_DIR);
    QLocale::setDefault(QLocale(writer));
    {
        MainWindow first;
        first.loadSettings(folder);
    }
    if (legacy) {
        settings::write("TyreSize", "Correction", decimal.contains(',') ? "1,02" : "1.02");
        // Whole-number settings hold whole numbers under every locale (a fraction there is
        // unreadable, never rounded); the correction is a decimal.
        settings::write("Param0", "decPoint", "2");
        settings::write("Param0", "minVal", "-12");
        settings::write("Preferences", "TimeCorr", "2");
    } else {
        preferences::Fields prefs = preferences::load({});
        prefs.currentWidth = "235";
        prefs.currentAspect = "40";
        prefs.currentRim = "18";
        prefs.timeCorr = 2;
        if (preferences::save(prefs) != preferences::Outcome::Saved)
            return {};
        // The dialog takes whole numbers only, as the store keeps them.
        ranges::Fields range = *ranges::load(0);
        range.decPoint = "2";
        range.min = "-12";
        if (ranges::save(0, range, UserPreferences::defaults()) != ranges::SaveResult::Saved)
            return {};
        // Stored with "." whatever the writer's locale.
        if (settings::read("TyreSize", "Correction") != "1.02" || settings::read("Param0", "decPoint") != "2"
            || settings::read("Param0", "minVal") != "-12")
            return {};
    }
    QLocale::setDefault(QLocale(reader));
    resetShared();
    QStringList state;
    {
        MainWindow second;
        second.loadSettings(folder);
        state = startState(second.preferences(), second.gaugeSelections());
    }
    QLocale::setDefault(before);
    QTest::qWait(20);
    if (!env.messages->messages.empty()) // every value read: nothing to tell
        return {env.messages->messages[0].text};
    return state;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutLanguageFile()
    {
        TestEnv env;
        MainWindow window;
        window.loadSettings(env.folder()); // no English.lang there
        QTRY_COMPARE(int(env.messages->messages.size()), 1);
        // Which file and why, and where to choose another; only the texts fall back.
        QCOMPARE(env.messages->messages[0].text,
                 "Language file not loaded. The program shows its built-in English texts; your settings are "
                 "unchanged.\n\n" + QDir::toNativeSeparators(env.folder() + "/English.lang") +
                     ": there is no such file.\nChoose a language file that loads in Settings > Preferences, "
                     "Language File, Browse.");
        QCOMPARE(env.messages->messages[0].title, QString("Dazide Torvane I"));
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Exclamation);
        QCOMPARE(window.controls().panel(1)->text(), QString("Spd Corr: 1"));
        QCOMPARE(window.controls().panel(2)->text(), QString("Auto - 9600"));
        QCOMPARE(window.controls().panel(3)->text(), QString("KPH"));
        QCOMPARE(window.controls().panel(4)->text(), QString("Celsius"));
        QCOMPARE(settings::read("Comms", "Debug"), QString("0"));
        QCOMPARE(window.gaugeSelections().frameLength(), std::uint8_t(18));
        QVERIFY(window.buttonEnabled(Button::LogAnalyserHICAS));
        QVERIFY(!window.buttonEnabled(Button::DataDisplay));
        QCOMPARE(window.windowTitle(), QString("Dazide Torvane I v1.63"));
    }

    // Dialogs opened from a main window that lies at the bottom edge of the screen open inside
    // the screen's free area, their Save and Cancel within reach.
    void dialogsStayOnScreen_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"DisplaySettingsDialog", "ParameterSettingsDialog", "CommSettingsDialog",
                                 "PreferencesDialog", "DashboardSettingsDialog"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void dialogsStayOnScreen()
    {
        QFETCH(QString, window);
        TestEnv env;
        registerFeatureWindows();
        MainWindow main;
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, testwait::limitMs()));
        const QRect area = main.screen()->availableGeometry();
        main.move(area.right() - main.width() / 2, area.bottom() - 40);
        QPointer<QWidget> dialog = feature::show(window, &main);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog, testwait::limitMs()));
        QVERIFY2(area.contains(dialog->frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
                                .arg(window)
                                .arg(dialog->frameGeometry().x())
                                .arg(dialog->frameGeometry().y())
                                .arg(dialog->frameGeometry().width())
                                .arg(dialog->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
        dialog->close();
    }

    // A settings folder that cannot be created: the user is told where, and the program
    // starts on the defaults held in memory, as at a first start.
    void unwritableStoreStartsOnDefaults()
    {
        TestEnv env;
        QFile blocker(env.folder() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        settings::setLocation(env.folder() + "/file/settings"); // a folder under a file
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        QTRY_VERIFY(!env.messages->messages.empty());
        QCOMPARE(env.messages->messages[0].text,
                 "The settings cannot be saved. Check that this file and its folder can be created and written:\n" +
                     QDir::toNativeSeparators(env.folder() + "/file/settings/NTorvane.ini") + " (" +
                     QDir::toNativeSeparators(env.folder() + "/file") + " is a file, not a folder)" +
                     "\nThe program runs on the default settings; changes last until it ends.");
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Exclamation);
        QCOMPARE(int(env.messages->messages.size()), 1); // the language file is read as at any start
        QCOMPARE(window.controls().panel(1)->text(), QString("Spd Corr: 1"));
        QCOMPARE(window.controls().panel(2)->text(), QString("Auto - 9600"));
        QCOMPARE(settings::read("Comms", "Speed"), QString("9600"));
        QCOMPARE(window.gaugeSelections().frameLength(), std::uint8_t(18));
        QVERIFY(window.buttonEnabled(Button::ConnectEngine));
        QCOMPARE(window.windowTitle(), QString("Dazide Torvane I v1.63"));
        // As promised, a change lasts for the run: Save takes it, with no further message.
        QVERIFY(settings::heldInMemory());
        settings::write("Comms", "ComPort", "3");
        KeyWriter write;
        write("Preferences", "Speed", "1");
        QVERIFY(write.finish());
        QCOMPARE(settings::read("Preferences", "Speed"), QString("1"));
        QCOMPARE(int(env.messages->messages.size()), 1);
    }

    // A bad stored value takes its default alone: the other panels, the catalogue and the
    // captions are built as at any start, and the user is told once.
    void badValueTakesItsDefault()
    {
        TestEnv env;
        settings::write("TyreSize", "Correction", "abc");
        settings::write("Preferences", "Speed", "1");
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        QCOMPARE(window.controls().panel(1)->text(), QString("Spd Corr: 1"));
        QCOMPARE(window.controls().panel(3)->text(), QString("MPH"));
        QCOMPARE(window.gaugeSelections().frameLength(), std::uint8_t(18));
        QVERIFY(window.buttonEnabled(Button::LogAnalyserHICAS));
        QTRY_COMPARE(int(env.messages->messages.size()), 1);
        QVERIFY(env.messages->messages[0].text.contains("TyreSize\\Correction = \"abc\""));
        QCOMPARE(env.messages->messages[0].title, QString("Dazide Torvane I"));
        // Another pass (after a dialog's Save) does not tell it again.
        window.setStatusBar();
        QTest::qWait(20);
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(settings::read("TyreSize", "Correction"), QString("abc")); // the user's text stays
    }

    // Settings saved under one locale and read at start-up under another give the program a
    // C-only round trip gives it: catalogue, gauge selection, frame lengths, speed correction.
    void settingsAcrossLocales_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("decimal"); // a decimal as the writer's user types it
        QTest::addColumn<bool>("legacy");     // stored as texts an earlier version wrote
        QTest::newRow("German to C") << "de_DE" << "C" << "1,5" << false;
        QTest::newRow("C to German") << "C" << "de_DE" << "1.5" << false;
        QTest::newRow("German to German") << "de_DE" << "de_DE" << "1,5" << false;
        QTest::newRow("French to C") << "fr_FR" << "C" << "1,5" << false;
        QTest::newRow("earlier German texts to C") << "C" << "C" << "1,5" << true;
        QTest::newRow("earlier C texts to German") << "C" << "de_DE" << "1.5" << true;
    }
    void settingsAcrossLocales()
    {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        QFETCH(QString, decimal);
        QFETCH(bool, legacy);
        const QStringList expected = localeRoundTrip("C", "C", "1.5", false);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(localeRoundTrip(writer, reader, decimal, legacy), expected);
    }

    // Automatic connection: the window is shown first, then the engine connects on its own.
    void autoConnectAfterShow()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--moving"});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        settings::write("Comms", "AutoConnect", "1");
        auto control = std::make_shared<CountingControl>();
        {
            MainWindow window(control);
            window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
            QVERIFY(!window.link().port().isOpen()); // nothing before the window shows
            window.show();
            QVERIFY(waitFor([&] { return window.ecuNo() == "3F010"; }, 8000));
            QVERIFY(window.buttonEnabled(Button::DataDisplay));
            QVERIFY(window.buttonEnabled(Button::Trip));
            QVERIFY(window.controls().menuAction(MenuEntry::Setup)->isEnabled());
            QVERIFY(!window.buttonEnabled(Button::SelfDiagAirBag));
            QVERIFY(waitFor([&] { return window.controls().progressBar1()->value() > 0; }, 2000));
            QVERIFY(PictureFolder().save(window.grab(), "main-window-connected"));

            // Esc closes the main window: port closed, wide-band control disconnected.
            QTest::keyClick(window.controls().button(Button::ConnectEngine), Qt::Key_Escape);
            QVERIFY(waitFor([&] { return !window.isVisible(); }, 2000));
            QVERIFY(!window.link().port().isOpen());
            QCOMPARE(control->disconnects, 1);
        }
        QCOMPARE(control->disconnects, 1); // once only
    }

    // Each control the link switches is these buttons or that menu entry of the window and
    // nothing else: the replay, the log analysers and the wide-band page stay as they are.
    void unitControlsSwitchTheirButtons()
    {
        TestEnv env;
        MainWindow window;
        using B = Button;
        using C = UnitControl;
        const struct {
            C control;
            QList<B> buttons;
            QAction *entry;
        } rows[] = {
            {C::EngineFunctions,
             {B::DataDisplay, B::DataLogging, B::ActiveTest, B::SpeedTrial, B::SelfDiag, B::RomData, B::AddressWatch,
              B::MapTrace, B::DashBoard},
             nullptr},
            {C::TripComputer, {B::Trip}, nullptr},
            {C::HicasFunctions, {B::DataDisplayHICAS, B::DataLoggingHICAS, B::ActiveTestHICAS, B::SelfDiagHICAS}, nullptr},
            {C::AirBagFunctions, {B::SelfDiagAirBag, B::PastSelfDiagAirBag, B::DiscNoAirBag}, nullptr},
            {C::EngineConnect, {B::ConnectEngine}, nullptr},
            {C::HicasConnect, {B::ConnectHICAS}, nullptr},
            {C::AirBagConnect, {B::ConnectAirBag}, nullptr},
            {C::EngineSetup, {}, window.controls().menuAction(MenuEntry::Setup)},
            {C::DashboardSetup, {}, window.controls().menuAction(MenuEntry::DashboardSetup)},
        };
        const QList<QAction *> entries{window.controls().menuAction(MenuEntry::Setup),
                                       window.controls().menuAction(MenuEntry::DashboardSetup)};
        for (const auto &row : rows) {
            const QString name = QStringLiteral("control %1").arg(int(row.control));
            for (int b = 0; b < int(B::Count); ++b)
                window.setButtonEnabled(B(b), true);
            for (QAction *entry : entries)
                entry->setEnabled(true);
            window.setControlEnabled(row.control, false);
            QVERIFY2(!window.controlEnabled(row.control), qPrintable(name));
            for (int b = 0; b < int(B::Count); ++b)
                QVERIFY2(window.buttonEnabled(B(b)) != row.buttons.contains(B(b)),
                         qPrintable(name + QStringLiteral(", button %1").arg(b)));
            for (QAction *entry : entries)
                QVERIFY2(entry->isEnabled() != (entry == row.entry), qPrintable(name + " " + entry->objectName()));
            window.setControlEnabled(row.control, true);
            QVERIFY2(window.controlEnabled(row.control), qPrintable(name));
        }
    }

    // A part number is shown as the unit sent it, never as markup; so is every label of the window.
    void partNumberIsPlainText()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "<b>AB", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        window.connectEngine();
        QVERIFY(waitFor([&] { return window.ecuNo() == "<b>AB"; }, 8000));
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        QVERIFY(labels.size() > 10);
        for (QLabel *label : labels)
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + ": " + label->text()));
    }

    // A function start stops the idle stream with its entry state and marks the part number.
    void functionButtonSendsStop()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        window.connectEngine();
        QVERIFY(waitFor([&] { return window.ecuNo() == "3F010"; }, 8000));
        window.controls().button(Button::SelfDiag)->click();
        QCOMPARE(window.link().state(), SelfDiagStates::kReadEntry);
        QCOMPARE(window.ecuNo(), QString("#####"));
    }

    // A close the user asks for while the scan switches ports (posted while port 1 is being
    // closed, seen at the first chance after it): the next port is never opened, and the
    // unit there hears nothing.
    void closeBetweenScannedPorts()
    {
        TestEnv env;
        const QString trace = env.folder() + "/port2.trace";
        SimUnits silent({"--silent"}, 1);
        SimUnits engine({"--ecu-part", "SCAN2", "--registers", "00-3A", "--trace", trace}, 2);
        QVERIFY(silent.ready() && engine.ready());
        for (int n = 3; n <= 16; ++n)
            settings::write("Ports", QString::number(n), "/dev/no-such-port");
        settings::write("Comms", "ComPortAuto", "1");
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        const CommPort &port = window.link().port();
        bool closing = false;
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, &window, [&] {
            const bool onPort1 = port.isOpen() && port.portNumber() == 1;
            if (onPort1)
                closer.setInterval(0); // port 1 will be closed: from now on at every chance
            if (!onPort1 && closer.interval() == 0) {
                closer.stop();
                closing = true;
                window.close();
            }
        });
        closer.start();
        window.connectEngine();
        // The scan has ended once Connect no longer owns the link.
        QVERIFY(waitFor([&] { return closing && !window.link().connectUnderWay(); }, 8000));
        QVERIFY(!port.isOpen());
        QCOMPARE(SimUnits::received(trace).toHex(' '), QByteArray());
    }

    // Closing the main window while the port scan waits on a silent port ends the scan:
    // the engine on the next port is never woken, and no port is left open.
    void closeDuringPortScan()
    {
        TestEnv env;
        SimUnits silent({"--silent"}, 1);
        SimUnits engine({"--ecu-part", "SCAN2", "--registers", "00-3A"}, 2);
        QVERIFY(silent.ready() && engine.ready());
        for (int n = 3; n <= 16; ++n)
            settings::write("Ports", QString::number(n), "/dev/no-such-port");
        settings::write("Comms", "ComPortAuto", "1");
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        bool closedDuringScan = false;
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, &window, [&] {
            // The wake-up on port 1 is under way: the scan owns the link.
            if (window.link().port().isOpen() && window.link().port().portNumber() == 1) {
                closer.stop();
                closedDuringScan = true;
                window.close();
            }
        });
        closer.start();
        window.connectEngine();
        QVERIFY(waitFor([&] { return closedDuringScan && !window.link().connectUnderWay(); }, 8000));
        QCOMPARE(window.link().port().portNumber(), 1);
        QVERIFY(!window.link().port().isOpen());
        QCOMPARE(window.ecuNo(), QString("#####"));
        QVERIFY(!window.runState().unitConnected());
        window.connectEngine(); // a closed program connects no more
        QVERIFY(!window.link().port().isOpen());
    }

    // Connect presses during the wake-up are not lost and do not cut into it: the unit hears
    // its whole wake-up, then the last press (the air bag's) runs once the engine's Connect
    // has ended, and the air-bag unit is connected.
    void secondConnectDuringWakeUp()
    {
        TestEnv env;
        const QString trace = env.folder() + "/line.trace";
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        QTimer::singleShot(100, &window, [&] { window.controls().button(Button::ConnectEngine)->click(); });
        QTimer::singleShot(400, &window, [&] { window.controls().button(Button::ConnectAirBag)->click(); });
        window.connectEngine();
        QVERIFY(waitFor([&] { return window.buttonEnabled(Button::SelfDiagAirBag); }, 20000));
        QFile f(trace);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList received;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() == 3 && parts[1] == "RX")
                received << QString::fromLatin1(parts[2]);
        }
        QCOMPARE(received.mid(0, 4), QStringList({"FF", "FF", "EF", "D0"}));
        // One more wake-up, the air bag's; none of the engine's repeated.
        const QString all = received.join(' ');
        QCOMPARE(all.count("FF FF EF"), 1);
        QCOMPARE(all.count("FF FF DC"), 1);
        QVERIFY2(all.indexOf("FF FF DC") > all.indexOf("FF FF EF"), qPrintable(all));
    }

    // The program's own windows: Self Diagnostics opens the fault codes, closing goes back to idle.
    void selfDiagnosticsWindow()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        MainWindow window;
        window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        window.show();
        window.connectEngine();
        QVERIFY(waitFor([&] { return window.ecuNo() == "3F010"; }, 8000));
        window.controls().button(Button::SelfDiag)->click();
        QVERIFY(waitFor([&] { return window.link().state() == SelfDiagStates::kCodes; }, 5000));
        QWidget *codes = feature::find("EngineCodesWindow");
        QVERIFY(codes && codes->isVisible());
        QVERIFY(!window.buttonEnabled(Button::DataDisplay));
        codes->close();
        QVERIFY(waitFor([&] { return window.link().state() == ConnectStates::kEngineIdle && window.ecuNo() == "3F010"; }, 5000));
        QVERIFY(window.buttonEnabled(Button::DataDisplay));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
