/*
 * Checks the active test window at three levels: the value lists alone, the window over an
 * unconnected link with a fake view, and the whole main window against a simulated unit. At the
 * second level a click is judged by the request list and the state it leaves in the link, with no
 * answer awaited. At the third, the unit's trace is compared byte for byte, counted from a mark
 * taken just before each action. Test numbers 0 to 13 index the codes, the shared adjust registers
 * and the window's frames and buttons alike.
 */
#include "app/LinkNotices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/LiveDataStates.h"
#include "display/ui/ClassicDataDisplay.h"
#include "link/ConnectStates.h"
#include "platform/SettingsStore.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/ActiveTestStates.h"
#include "tools/ActiveTestValues.h"
#include "tools/ui/ActiveTestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using Entries = std::vector<acttest::ListEntry>;

// The display stream's request: 0x5A and each register, then 0xF0.
QByteArray displayRequest(const EcuLink &link)
{
    // Reads the chain's current list, so call it only once the display stream has replaced the
    // test's own bytes. While a test is being sent, the list holds its code and value, and 89 01
    // would wrongly come out as 5A 89 5A 01 F0.
    QByteArray bytes;
    for (std::uint8_t reg : link.chain().requestList())
        bytes.append(char(0x5A)).append(char(reg));
    return bytes.append(char(0xF0));
}

// Takes test numbers, not codes: 6 stands for the entry whose code is 0x89. All fourteen entries
// are rewritten, so nothing offered by an earlier call remains. Call it before the window is
// built.
void offerTests(std::initializer_list<int> tests)
{
    for (std::size_t k = 0; k < 14; ++k) {
        shared().adjustRegisters()[k].isValid = false;
        shared().adjustRegisters()[k].iniStr = acttest::kCodes[k];
    }
    for (int k : tests)
        shared().adjustRegisters()[std::size_t(k)].isValid = true;
}

// Needs a TestEnv that already exists, because the constructor writes settings. The simulated unit
// must be ready too, since connecting is the constructor's last step.
struct MainRig {
    MainWindow window;
    MainRig(const QString &folder)
    {
        registerFeatureWindows();
        // The factory captures this rig, so the window may be opened only while the rig lives. It
        // shares the main window's link and uses the main window as its view.
        feature::registerWindow(ActiveTestStates::kWindow,
                                [this](QWidget *owner) { return new ActiveTestWindow(owner, &window.link(), &window); });
        settings::write("Comms", "ComPortAuto", "0");
        window.loadSettings(folder);
        window.show();
        window.connectEngine();
    }
    // Null when no such window is found, which the tests use as the sign that it has closed.
    ActiveTestWindow *activeTest() const { return qobject_cast<ActiveTestWindow *>(feature::find(ActiveTestStates::kWindow)); }
    ReceiveState mode() { return window.link().state(); }
};

} // namespace

// QTest runs the private slots in order and feeds each one the rows of its `_data` partner. The
// slots that touch shared data or a link build a TestEnv first, so they start from reset data, and
// as the first local it is destroyed after the windows and the link.
class ActiveTestTest : public QObject {
    Q_OBJECT
private slots:
    void valueLists_data()
    {
        QTest::addColumn<Entries>("list");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // of the entry with that text
        // Temperatures are sent as degrees Celsius plus 50, whatever the unit shown: 98.6 °F is 37
        // °C, so 87. From -10 to 150 in steps of one degree makes 161 entries.
        const Entries temp = acttest::engineTempList(false), tempF = acttest::engineTempList(true);
        // Timing and injection lists leave out zero and send negatives as two's complement bytes.
        // Timing -15 is 256 - 15 = 241. Injection counts half steps, so -15 is -30 steps, or 226,
        // and 2 x 30 steps make 60 entries.
        const Entries timing = acttest::timingList(), valve = acttest::valveList(), inj = acttest::injTimingList();
        QTest::newRow("temp -10") << temp << 161 << "-10" << 40;
        QTest::newRow("temp 150") << temp << 161 << "150" << 200;
        QTest::newRow("temp F first") << tempF << 161 << "14" << 40;
        QTest::newRow("temp F 15.8") << tempF << 161 << "15.8" << 41;
        QTest::newRow("temp F 98.6") << tempF << 161 << "98.6" << 87;
        QTest::newRow("temp F last") << tempF << 161 << "302" << 200;
        QTest::newRow("timing -15") << timing << 30 << "-15" << 241;
        QTest::newRow("timing -1") << timing << 30 << "-1" << 255;
        QTest::newRow("timing +1") << timing << 30 << "+1" << 1;
        QTest::newRow("timing +15") << timing << 30 << "+15" << 15;
        // Percent of 255, where exact halves do not all round the same way: 10 % is 25.5 and gives
        // 26, but 30 % is 76.5 and gives 76. A plain round-half-up would fail these rows.
        QTest::newRow("valve 10") << valve << 101 << "10" << 26;
        QTest::newRow("valve 30") << valve << 101 << "30" << 76;
        QTest::newRow("valve 50") << valve << 101 << "50" << 127;
        QTest::newRow("valve 70") << valve << 101 << "70" << 178;
        QTest::newRow("valve 90") << valve << 101 << "90" << 229;
        QTest::newRow("valve 100") << valve << 101 << "100" << 255;
        QTest::newRow("A/F 75") << acttest::afBaseList() << 51 << "75" << 75;
        QTest::newRow("inj -15") << inj << 60 << "-15" << 226;
        QTest::newRow("inj -0.5") << inj << 60 << "-0.5" << 255;
        QTest::newRow("inj +0.5") << inj << 60 << "+0.5" << 1;
        QTest::newRow("inj +15") << inj << 60 << "+15" << 30;
    }
    void valueLists()
    {
        QFETCH(Entries, list);
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(int(list.size()), size);
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.text == text; });
        // Stops the row here if the text is missing, since the next line dereferences the
        // iterator.
        QVERIFY2(it != list.end(), qPrintable(text));
        QCOMPARE(int(it->value), value);
        // The first cylinder is bit 0, so the first and third give 1 + 4 = 5. This does not depend
        // on the row.
        QCOMPARE(acttest::cylinderMask({true, false, true}), std::uint8_t(5));
    }

    void offeredTests_data()
    {
        QTest::addColumn<QList<int>>("valid");
        QTest::addColumn<bool>("diesel");
        QTest::addColumn<QList<int>>("enabled");
        QTest::newRow("none") << QList<int>{} << false << QList<int>{};
        // Test 12 needs both a valid register and a diesel, so a petrol engine loses it even when
        // the unit offers everything.
        QTest::newRow("all, petrol: no glow relay") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}
                                                    << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
        QTest::newRow("glow on a diesel") << QList<int>{12, 5} << true << QList<int>{5, 12};
    }
    void offeredTests()
    {
        QFETCH(QList<int>, valid);
        QFETCH(bool, diesel);
        QFETCH(QList<int>, enabled);
        TestEnv env;
        // Clears every flag and fills in the codes; the row's own tests are then marked by hand
        // because offerTests takes an initializer list, not a QList.
        offerTests({});
        for (int k : valid)
            shared().adjustRegisters()[std::size_t(k)].isValid = true;
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        view.prefs.setDiesel(diesel);
        // Built only after the registers and the diesel preference are set, as nothing here asks
        // the window to refresh later.
        ActiveTestWindow w(nullptr, &link, &view);
        for (int k = 0; k < 14; ++k) {
            QCOMPARE(w.frame(k)->isEnabled(), enabled.contains(k));
            QCOMPARE(w.startButton(k)->isEnabled(), enabled.contains(k));
            // stopButton() may give null for a test, so it is checked before use.
            if (w.stopButton(k))
                QVERIFY(!w.stopButton(k)->isEnabled());
        }
        QCOMPARE(w.frame(5)->title(), diesel ? QString("Throttle Relay") : QString("VCT"));
        QCOMPARE(w.frame(9)->title(), diesel ? QString("Accelerator Position Signal") : QString("Self Learn"));
        QCOMPARE(w.startButton(9)->text(), diesel ? QString("CLEAR") : QString("CLEAR SELF LEARN"));
    }

    // The buttons on their own: what each START puts into the request list, and the button states.
    void startAndStop_data()
    {
        QTest::addColumn<int>("test");
        QTest::addColumn<int>("choice"); // list entry, -1 none; option tests: 1 On, 0 Off; cylinder: mask
        QTest::addColumn<int>("value");  // -1: nothing sent
        QTest::newRow("temp unchosen") << 0 << -1 << -1;
        // The list starts at -10, so entry 30 is 20 degrees, sent as 20 + 50 = 70.
        QTest::newRow("temp 20") << 0 << 30 << 70;
        QTest::newRow("inj unchosen") << 13 << -1 << -1;
        QTest::newRow("fuel pump as opened") << 6 << 1 << 1;
        QTest::newRow("EGR A off") << 10 << 0 << 0;
        QTest::newRow("cylinders 1 and 3") << 7 << 5 << 5;
        QTest::newRow("no cylinder") << 7 << 0 << 0;
        QTest::newRow("base idle") << 8 << 0 << 0;
    }
    void startAndStop()
    {
        QFETCH(int, test);
        QFETCH(int, choice);
        QFETCH(int, value);
        TestEnv env;
        // Test 12 is left out, so its START has to stay disabled through the whole run.
        offerTests({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13});
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        ActiveTestWindow w(nullptr, &link, &view);
        if (w.list(test) && choice >= 0)
            w.list(test)->setCurrentIndex(choice);
        // Only Off is ever set. A row with choice 1 relies on the window opening with On already
        // chosen.
        if (w.onOption(test) && choice == 0)
            w.offOption(test)->setChecked(true);
        // Bit i of the choice ticks cylinder i: 5 ticks the boxes 0 and 2, and 0 unticks all,
        // which is still a value to send.
        if (test == 7)
            for (int i = 0; i < 8; ++i)
                w.cylinder(i)->setChecked(choice & (1 << i));
        w.startButton(test)->click();
        if (value < 0) {
            // A default state shows that the click never started an exchange on the link.
            QCOMPARE(link.state(), ReceiveState());
            QVERIFY(w.startButton(test)->isEnabled());
            QVERIFY(!w.stopButton(test)->isEnabled());
            // Nothing sent, and the user is told why and what to do.
            QCOMPARE(int(env.messages->messages.size()), 1);
            QVERIFY(env.messages->messages.front().text.contains("choose one in its list"));
            return;
        }
        QVERIFY(env.messages->messages.empty());
        // The list holds exactly the code and the chosen value, in that order. The link is not
        // connected, so the state stays at the entry point and can be compared directly.
        QCOMPARE(link.chain().requestList(), (std::vector<std::uint8_t>{acttest::kCodes[std::size_t(test)], std::uint8_t(value)}));
        QCOMPARE(link.state(), ActiveTestStates::kTestEntry);
        QCOMPARE(w.runningTest(), test);
        QVERIFY(w.stopButton(test)->isEnabled());
        // While one test runs, every START is locked, its own included, so two tests cannot
        // overlap.
        for (int k = 0; k < 14; ++k)
            QVERIFY(!w.startButton(k)->isEnabled());
        w.stopButton(test)->click();
        QCOMPARE(link.state(), ActiveTestStates::kStopEntry);
        QVERIFY(!w.stopButton(test)->isEnabled());
        QVERIFY(w.startButton(test)->isEnabled());
        QVERIFY(!w.startButton(12)->isEnabled()); // petrol: no glow relay after a stop either
        // No display window: closing returns the link to idle and asks for the part number again.
        view.ecu = "3F010";
        w.close();
        QCOMPARE(link.state(), EcuLink::kIdleEntry);
        // The part number set before the close differs from this one, so the check passes only if
        // the close itself reset it.
        QCOMPARE(view.ecu, kNoPartNumber);
    }

    // Clearing self-learning: the command, a second later its stop, and the tests offered again.
    void clearSelfLearn()
    {
        TestEnv env;
        offerTests({6, 9});
        EcuLink link;
        FakeView view;
        ActiveTestWindow w(nullptr, &link, &view);
        w.startButton(9)->click();
        QVERIFY(w.clearingSelfLearning());
        QCOMPARE(link.state(), ActiveTestStates::kTestEntry);
        QCOMPARE(link.chain().requestList(), (std::vector<std::uint8_t>{0x8B, 0}));
        // Test 6 is locked as well, although it has no part in the clearing, until the stop has
        // been issued.
        QVERIFY(!w.startButton(6)->isEnabled());
        QVERIFY(!w.startButton(9)->isEnabled());
        // The wait handles events between its checks, so the window's delayed stop can fire inside
        // it.
        QVERIFY(waitFor([&] { return !w.clearingSelfLearning(); }));
        QCOMPARE(link.state(), ActiveTestStates::kStopEntry);
        QVERIFY(w.startButton(6)->isEnabled());
        QVERIFY(w.startButton(9)->isEnabled());
    }

    // Closing during the self-learn wait: the close's stop stands, nothing is sent after the wait.
    void closeDuringClearSelfLearn()
    {
        TestEnv env;
        offerTests({9});
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        ActiveTestWindow w(nullptr, &link, &view);
        w.startButton(9)->click();
        QCOMPARE(link.state(), ActiveTestStates::kTestEntry);
        QCOMPARE(link.chain().requestList(), (std::vector<std::uint8_t>{0x8B, 0}));
        QVERIFY(!w.startButton(9)->isEnabled());
        w.close();
        // The close has taken the link past the stop to idle, unlike the normal end of the
        // clearing, which leaves it at kStopEntry.
        QCOMPARE(link.state(), EcuLink::kIdleEntry);
        QVERIFY(!w.clearingSelfLearning()); // its stop will not follow
        QVERIFY(!w.startButton(9)->isEnabled());
    }

    // From the main window, no display shown: the test's bytes, the display registers, stream left running.
    void fromMainWindow()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        // The adjust range ends at 0x8F, so test 6 with code 0x89 is accepted and test 13 with
        // code 0x95 is not.
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", "80-8F", "--trace", trace});
        QVERIFY(sim.ready());
        MainRig rig(QStringLiteral(TORVANE_BINARY_DIR));
        // The 8000 does not shorten anything: the limit is the larger of it and 20000, times the
        // scale, so 60 s at the default scale of 3.
        QVERIFY(waitFor([&] { return rig.window.ecuNo() == "3F010"; }, 8000));
        QVERIFY(shared().adjustRegisters()[6].isValid && !shared().adjustRegisters()[13].isValid);

        rig.window.controls().button(Button::ActiveTest)->click();
        ActiveTestWindow *w = rig.activeTest();
        QVERIFY(w && w->isVisible());
        QVERIFY(!rig.window.buttonEnabled(Button::DataDisplay));
        QCOMPARE(rig.mode(), ConnectStates::kEngineIdle); // opening sends nothing
        QVERIFY(w->startButton(6)->isEnabled());
        QVERIFY(!w->startButton(13)->isEnabled()); // 0x95 refused

        // Marks the trace length so that only bytes received after the click are compared.
        const int before = int(SimUnits::received(trace).size());
        w->startButton(6)->click();
        QVERIFY(waitFor([&] { return rig.mode() == EcuLink::kStopped; }, 5000));
        // Two frames' worth, each counted as the frame length plus two bytes: a frame length of 10
        // would give 24.
        QCOMPARE(rig.window.link().port().readThreshold(), (rig.window.gaugeSelections().frameLength() + 2) * 2);
        // The link may reach its state before the trace holds the last byte, so wait for the
        // closing 0xF0 before comparing.
        QVERIFY(waitFor([&] { return SimUnits::received(trace).endsWith(char(0xF0)); }, 5000));
        // In order: 0x30 stops the running stream, 0x0A announces a test, then come the code 0x89
        // and the value 1 for On. The display registers follow at once.
        QCOMPARE(SimUnits::received(trace).mid(before), QByteArray("\x30\x0A\x89\x01", 4) + displayRequest(rig.window.link()));
        w->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/ActiveTestWindow-running.png"));

        // STOP: 0x30 and the display registers again, no test command.
        const int stopAt = int(SimUnits::received(trace).size());
        QTest::mouseClick(w->stopButton(6), Qt::LeftButton);
        QCOMPARE(rig.mode(), ActiveTestStates::kStopEntry);
        QVERIFY(waitFor([&] { return rig.mode() == EcuLink::kStopped; }, 5000));
        QVERIFY(waitFor([&] { return SimUnits::received(trace).endsWith(char(0xF0)); }, 5000));
        QCOMPARE(SimUnits::received(trace).mid(stopAt), QByteArray("\x30", 1) + displayRequest(rig.window.link()));
        QVERIFY(w->startButton(6)->isEnabled());

        // Esc closes: back to idle, part number and engine buttons back.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !rig.activeTest(); }, 2000));
        // The close drops the part number and it is read again, so both the idle state and the
        // number are awaited.
        QVERIFY(waitFor([&] { return rig.mode() == ConnectStates::kEngineIdle && rig.window.ecuNo() == "3F010"; }, 5000));
        QVERIFY(rig.window.buttonEnabled(Button::DataDisplay));
    }

    // From the data display: the display's stream restarts; closing mid-test stops the test.
    void fromDataDisplay()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--moving", "--trace", trace});
        QVERIFY(sim.ready());
        MainRig rig(QStringLiteral(TORVANE_BINARY_DIR));
        QVERIFY(waitFor([&] { return rig.window.ecuNo() == "3F010"; }, 8000));
        rig.window.controls().button(Button::DataDisplay)->click();
        QVERIFY(waitFor([&] { return rig.mode() == LiveDataStates::kShowing; }, 5000));
        // The unit has the display's stream start before the test's bytes are counted.
        QVERIFY(waitFor([&] { return SimUnits::received(trace).endsWith(char(0xF0)); }, 5000));
        auto *display = qobject_cast<ClassicDataDisplay *>(feature::find("ClassicDataDisplay"));
        QVERIFY(display);
        display->btnActiveTest()->click();
        ActiveTestWindow *w = rig.activeTest();
        QVERIFY(w && w->isVisible());
        QCOMPARE(rig.mode(), LiveDataStates::kShowing);

        // Timing -1 is the byte 0xFF, which the comparison below expects after the code 0x82.
        w->list(1)->setCurrentIndex(w->list(1)->findText("-1"));
        const int before = int(SimUnits::received(trace).size());
        w->startButton(1)->click();
        // The state is already kShowing before the click, so it proves nothing alone. More than
        // six new bytes means the four of the test and a first register pair have passed, so the
        // display list is being sent again.
        QVERIFY(waitFor([&] { return rig.mode() == LiveDataStates::kShowing && SimUnits::received(trace).size() > before + 6; }, 5000));
        QVERIFY(waitFor([&] { return SimUnits::received(trace).endsWith(char(0xF0)); }, 5000));
        QCOMPARE(SimUnits::received(trace).mid(before), QByteArray("\x30\x0A\x82\xFF", 4) + displayRequest(rig.window.link()));
        QVERIFY(w->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/ActiveTestWindow-display.png")));

        // Closing with the test running and the display shown: the test is stopped, the display streams on.
        const int closeAt = int(SimUnits::received(trace).size());
        w->close();
        // Checked with no events handled in between, so the wait for kShowing that follows sees a
        // real return to the display and not the state from before the close.
        QCOMPARE(rig.mode(), ActiveTestStates::kStopEntry);
        QVERIFY(waitFor([&] { return rig.mode() == LiveDataStates::kShowing; }, 5000));
        QVERIFY(waitFor([&] { return SimUnits::received(trace).endsWith(char(0xF0)); }, 5000));
        QCOMPARE(SimUnits::received(trace).mid(closeAt), QByteArray("\x30", 1) + displayRequest(rig.window.link()));
        QCOMPARE(rig.window.ecuNo(), QString("#####")); // the display still owns the link
    }
};

// Creates the QApplication that the widgets need. The .moc include below is required because the
// Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(ActiveTestTest)
#include "tst_active_test.moc"
