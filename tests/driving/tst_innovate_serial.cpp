#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MainWindowLayout.h"
#include "common/ui/FeatureWindows.h"
#include "display/ui/AutoSizeLabel.h"
#include "driving/InnovateLink.h"
#include "driving/InnovateSerialControl.h"
#include "driving/WideBandLink.h"
#include "driving/ui/Graph.h"
#include "driving/ui/WideBandFunctions.h"
#include "params/UserPreferences.h"
#include "driving/ui/WideBandWindow.h"
#include "driving/ui/ModernWideBandWindow.h"
#include "params/Catalogue.h"
#include "params/WideBandReadings.h"
#include "platform/SettingsStore.h"
#include "support/PictureFolder.h"
#include "support/SimInnovate.h"
#include "common/ui/StallNotice.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTest>
#include <set>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// The main window's wide-band tab over the serial control, with the windows registered.
struct Rig {
    Rig() : functions((layout.build(&window), layout.wideBandTab()), control, readings, prefs, &window)
    {
        registerWideBandWindows([this] { return &readings; });
        layout.button(Button::WideBandDisplay)->setEnabled(false);
    }
    ~Rig()
    {
        for (const char *name : {"WideBandWindow", "ModernWideBandWindow"})
            if (QWidget *w = feature::find(QString::fromLatin1(name)))
                delete w;
        control.disconnectPort();
    }
    void connectTo(const SimInnovate &sim)
    {
        settings::write("WBO2", "Manufacture", "Innovate");
        settings::write("WBO2", "PortName", sim.device());
        layout.button(Button::ConnectWideBand)->click();
    }
    QString afr() const { return layout.lblAFR()->text(); }
    bool afrIs(const char *text) const { return afr() == QLatin1String(text); }
    int lambdaInput() { return functions.link().innovate().mtsChannel; }

    InnovateSerialControl control;
    WideBandReadings readings;
    UserPreferences prefs;
    QMainWindow window;
    MainWindowLayout layout;
    WideBandFunctions functions;
};

double lastPoint(Graph *graph)
{
    auto &points = graph->datasets().item(1)->points();
    return points.count() ? points.item(points.count())->value() : -1;
}

// A picture of the window for a look by eye, in a folder of the test's own.
bool savePng(QWidget *w, const QString &name) { return PictureFolder().save(w->grab(), QString(name).remove(".png")); }

// The messages' first sentences (what follows says what to do).
std::vector<QString> messageTexts(const TestEnv &env)
{
    std::vector<QString> out;
    for (const RecordedMessage &m : env.messages->messages)
        out.push_back(m.text.section(QStringLiteral(". "), 0, 0));
    return out;
}

} // namespace

class InnovateSerialTest : public QObject {
    Q_OBJECT
private slots:
    // The machine's serial devices by name, then the Ports section's devices by path,
    // listed afresh at each asking.
    void ports()
    {
        TestEnv env;
        settings::write("Ports", "10", "/dev/wbo2-alias");
        settings::write("Ports", "2", "/tmp/wbo2-pty");
        settings::write("Ports", "3", "");
        InnovateSerialControl control;
        QStringList expected;
        QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : infos)
            expected << info.portName();
        expected.sort();
        expected << "/tmp/wbo2-pty" << "/dev/wbo2-alias";
        auto listed = [&] {
            QStringList names;
            const int n = control.portCount();
            for (int i = 0; i < n; ++i) {
                control.setCurrentPort(i);
                names << control.portName();
            }
            return names;
        };
        QCOMPARE(listed(), expected);
        settings::write("Ports", "11", "/tmp/second");
        QCOMPARE(listed().last(), QString("/tmp/second"));
        QCOMPARE(listed().size(), expected.size() + 1);
        control.setCurrentPort(-1);
        QCOMPARE(control.portName(), QString());
        QVERIFY(!control.connectPort());
    }

    // Connect, the A/F label and both windows following the controller through its
    // states, a lost byte and an unasked answer; and nothing ever sent to it.
    void followsTheController()
    {
        TestEnv env;
        QVERIFY(startup::writeDefaults(env.folder()));
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        SimInnovate sim;
        QVERIFY(sim.ready());
        Rig rig;
        rig.window.show();
        rig.connectTo(sim);
        QVERIFY(waitFor([&] { return rig.afrIs("14.7"); }, 5000));
        QVERIFY(rig.layout.button(Button::WideBandDisplay)->isEnabled());
        QCOMPARE(rig.layout.lblAFR()->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(rig.readings.value(9), 0.f);
        QCOMPARE(rig.lambdaInput(), 0);

        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *classic = qobject_cast<WideBandWindow *>(feature::find("WideBandWindow"));
        QVERIFY(classic);
        rig.prefs.setModernGauges(true);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *modern = qobject_cast<ModernWideBandWindow *>(feature::find("ModernWideBandWindow"));
        QVERIFY(modern);

        QVERIFY(sim.command("lambda 0.9"));
        QVERIFY(waitFor([&] { return rig.afrIs("13.23"); }));
        QCOMPARE(rig.layout.lblAFR()->palette().color(QPalette::WindowText), QColor(Qt::green));
        QVERIFY(waitFor([&] {
            return qAbs(lastPoint(classic->ratioGraph()) - 13.23) < 1e-4 && qAbs(lastPoint(modern->ratioGraph()) - 13.23) < 1e-4;
        }));
        QCOMPARE(classic->lblValue()->text(), QString("13.23"));
        QCOMPARE(modern->gauge().value(), 13.23f);

        // Warm-up, errors and calibration show as the controller's status under its heading; they
        // carry no ratio, so the label shows none and the gauge and chart take no point.
        struct Step {
            const char *command;
            float status;
            const char *text;
        };
        for (const Step &s : {Step{"warmup 15.6", 9, "WARMUP"}, Step{"error 2", 11, "ERROR"},
                              Step{"state need-cal", 8, "RQCALIB"}, Step{"state calibrating", 7, "INCALIB"}}) {
            QVERIFY(sim.command(s.command));
            QVERIFY2(waitFor([&] { return rig.readings.value(9) == s.status; }), s.command);
            QVERIFY(waitFor([&] { return classic->status().controllerStatus()->text() == s.text && modern->status().controllerStatus()->text() == s.text; }));
            QVERIFY(!classic->status().controllerStatus()->isHidden());
            QVERIFY(!modern->status().controllerStatus()->isHidden());
            QVERIFY(!classic->status().controllerHeading()->isHidden());
            QVERIFY(!modern->status().controllerHeading()->isHidden());
            QCOMPARE(rig.afr(), QString("--.--"));
            QVERIFY(!rig.readings.current());
            // The gauge shows no ratio beside the status, not the last one.
            QCOMPARE(classic->lblValue()->text(), QString("--.--"));
            QVERIFY(qAbs(lastPoint(classic->ratioGraph()) - 13.23) < 1e-4);
        }
        // The free-air O2 level is the status "O2", no ratio of 20.9.
        QVERIFY(sim.command("o2 20.9"));
        QVERIFY(waitFor([&] { return rig.readings.value(9) == 6.f; }));
        QVERIFY(waitFor([&] { return classic->status().controllerStatus()->text() == "O2" && modern->status().controllerStatus()->text() == "O2"; }));
        QCOMPARE(rig.afr(), QString("--.--"));
        QCOMPARE(classic->lblValue()->text(), QString("--.--"));
        QVERIFY(!rig.readings.current());

        // A byte lost on the line costs one packet, never a wrong reading.
        QVERIFY(sim.command("lambda 1.0"));
        QVERIFY(waitFor([&] { return rig.afrIs("14.7"); }));
        const int dropped = rig.control.reader().droppedPackets();
        std::set<QString> seen;
        QVERIFY(sim.command("lose 3"));
        QVERIFY(waitFor([&] {
            seen.insert(rig.afr());
            return rig.control.reader().droppedPackets() == dropped + 1;
        }));
        QVERIFY(sim.command("lambda 1.1"));
        QVERIFY(waitFor([&] {
            seen.insert(rig.afr());
            return rig.afrIs("16.17");
        }));
        seen.erase("14.7");
        seen.erase("16.17");
        QVERIFY2(seen.empty(), qPrintable(QStringList(seen.begin(), seen.end()).join(' ')));

        // An answer to another host's query is skipped.
        QVERIFY(sim.command("response"));
        QVERIFY(waitFor([&] { return rig.control.reader().responsePackets() == 1; }));
        QVERIFY(sim.command("lambda 0.96"));
        QVERIFY(waitFor([&] { return rig.afrIs("14.11"); }));

        QVERIFY(env.messages->messages.empty());
        QCOMPARE(sim.received(), 0L);
    }

    // A chain whose lambda channel comes after four aux channels; then a lone
    // controller at the next connect: its one input is found, nothing read past it.
    void chainThenLoneController()
    {
        TestEnv env;
        SimInnovate chain({"--chain", "ssi4-lc1", "--lambda", "0.982"});
        QVERIFY(chain.ready());
        Rig rig;
        rig.connectTo(chain);
        QVERIFY(waitFor([&] { return rig.afrIs("14.44"); }, 5000));
        QCOMPARE(rig.lambdaInput(), 4);
        QCOMPARE(rig.control.inputCount(), 5);
        rig.control.setCurrentInput(0);
        QCOMPARE(rig.control.inputType(), int(InnovateSerialControl::kAuxInput));
        QCOMPARE(rig.control.inputSample(), 294);

        SimInnovate lone({"--lambda", "1.2"}, "8");
        QVERIFY(lone.ready());
        rig.connectTo(lone);
        QCOMPARE(rig.afr(), QString("--.--"));
        QVERIFY(waitFor([&] { return rig.afrIs("17.64"); }, 5000));
        QCOMPARE(rig.lambdaInput(), 0);
        QCOMPARE(rig.readings.value(9), 0.f);
        QVERIFY(env.messages->messages.empty());
    }

    // Eight aux channels ahead of the lambda channel: the ninth input is read.
    void lambdaAsNinthInput()
    {
        TestEnv env;
        SimInnovate chain({"--chain", "ssi4-ssi4-lc1", "--lambda", "0.982"});
        QVERIFY(chain.ready());
        Rig rig;
        rig.connectTo(chain);
        QVERIFY(waitFor([&] { return rig.afrIs("14.44"); }, 5000));
        QCOMPARE(rig.control.inputCount(), 9);
        QCOMPARE(rig.lambdaInput(), 8);
        QCOMPARE(rig.readings.value(9), 0.f);
    }

    // The LM-1's own stream, without a header.
    void olderStream()
    {
        TestEnv env;
        SimInnovate sim({"--chain", "lm1", "--lambda", "0.9"});
        QVERIFY(sim.ready());
        Rig rig;
        rig.connectTo(sim);
        QVERIFY(waitFor([&] { return rig.afrIs("13.23"); }, 5000));
        QCOMPARE(rig.control.inputCount(), 6);
        QVERIFY(sim.command("warmup 10"));
        QVERIFY(waitFor([&] { return rig.readings.value(9) == 9.f; }));
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("junk") << "junk on" << "No MTS Data detected";
        QTest::newRow("silence") << "silent on" << "Connection Timeout";
    }
    void connectFailures()
    {
        QFETCH(QString, command);
        TestEnv env;
        SimInnovate sim;
        QVERIFY(sim.ready());
        QVERIFY(sim.command(command));
        Rig rig;
        rig.connectTo(sim);
        QVERIFY(rig.control.isOpen());
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 5000));
        QTEST(messageTexts(env).back(), "message");
        QCOMPARE(env.messages->messages.back().title, QString("Dazide Torvane I"));
        QVERIFY(!rig.control.isOpen()); // let go, so Connect can try again
        QCOMPARE(rig.afr(), QString("--.--"));

        // The controller comes back: Connect again works.
        QVERIFY(sim.command("junk off"));
        QVERIFY(sim.command("silent off"));
        rig.layout.button(Button::ConnectWideBand)->click();
        QVERIFY(waitFor([&] { return rig.afrIs("14.7"); }, 5000));
        QCOMPARE(int(env.messages->messages.size()), 1);
    }

    // A named device that cannot be opened: the port's error number.
    void openFailure()
    {
        TestEnv env;
        // A name of its own: the serial lock file is per name, and other tests run beside this one.
        const QString missing = QStringLiteral("/nonexistent/ttyWBO2-%1").arg(QCoreApplication::applicationPid());
        settings::write("Ports", "7", missing);
        settings::write("WBO2", "Manufacture", "Innovate");
        settings::write("WBO2", "PortName", missing);
        Rig rig;
        rig.layout.button(Button::ConnectWideBand)->click();
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }));
        QCOMPARE(env.messages->messages.back().text,
                 QString("Connect Error: %1").arg(int(QSerialPort::DeviceNotFoundError)));
    }

    // Silence after the data started: the time-out once; the data resume by themselves.
    void silenceWhileStreaming()
    {
        TestEnv env;
        SimInnovate sim;
        QVERIFY(sim.ready());
        Rig rig;
        rig.connectTo(sim);
        QVERIFY(waitFor([&] { return rig.afrIs("14.7"); }, 5000));
        rig.layout.tabStrip()->setCurrentIndex(3);
        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        QWidget *classic = feature::find("WideBandWindow");
        QVERIFY(classic);
        QVERIFY(sim.command("silent on"));
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 5000));
        QCOMPARE(messageTexts(env), std::vector<QString>{"Connection Timeout"});
        // The last ratio is no longer the engine's: none is shown, and the label and the window say why.
        QCOMPARE(rig.afr(), QString("--.--"));
        QVERIFY(rig.layout.afrNotice()->isVisibleTo(&rig.window));
        QVERIFY(rig.layout.afrNotice()->text().contains("stopped sending"));
        QVERIFY(stallnotice::shown(classic).contains("stopped sending"));
        QCOMPARE(static_cast<WideBandWindow *>(classic)->lblValue()->text(), QString("--.--"));
        QVERIFY(sim.command("lambda 0.8"));
        QVERIFY(sim.command("silent off"));
        QVERIFY(waitFor([&] { return rig.afrIs("11.76"); }, 5000));
        QCOMPARE(messageTexts(env), std::vector<QString>{"Connection Timeout"});
        QVERIFY(!rig.layout.afrNotice()->isVisibleTo(&rig.window));
        QVERIFY(stallnotice::shown(classic).isEmpty());
    }

    // The device goes away under a running connection (adapter pulled): one time-out, no hang.
    void deviceGone()
    {
        TestEnv env;
        SimInnovate sim;
        QVERIFY(sim.ready());
        Rig rig;
        rig.connectTo(sim);
        QVERIFY(waitFor([&] { return rig.afrIs("14.7"); }, 5000));
        sim.stop();
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 5000));
        QVERIFY(waitFor([&] { return !rig.control.isOpen(); }));
        QTest::qWait(1500); // an absence: a second time-out would be told by now
        QCOMPARE(messageTexts(env), std::vector<QString>{"Connection Timeout"});
    }

    // The main window reads the Innovate controllers over the serial devices unless told otherwise.
    void mainWindowByDefault()
    {
        TestEnv env;
        SimInnovate sim({"--lambda", "0.9"});
        QVERIFY(sim.ready());
        settings::write("WBO2", "Manufacture", "Innovate");
        settings::write("WBO2", "PortName", sim.device());
        MainWindow main;
        main.controls().button(Button::ConnectWideBand)->click();
        QVERIFY(waitFor([&] { return main.controls().lblAFR()->text() == "13.23"; }, 5000));
        QVERIFY(main.controls().button(Button::WideBandDisplay)->isEnabled());
        QVERIFY(env.messages->messages.empty());
    }

    // Both windows while the simulated chain sweeps, saved as pictures.
    void windowPictures()
    {
        TestEnv env;
        QVERIFY(startup::writeDefaults(env.folder()));
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        SimInnovate sim({"--chain", "lc2-ssi4", "--sweep"});
        QVERIFY(sim.ready());
        Rig rig;
        rig.window.show();
        rig.connectTo(sim);
        QVERIFY(waitFor([&] { return rig.layout.button(Button::WideBandDisplay)->isEnabled(); }, 5000));
        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        rig.prefs.setModernGauges(true);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *classic = qobject_cast<WideBandWindow *>(feature::find("WideBandWindow"));
        auto *modern = qobject_cast<ModernWideBandWindow *>(feature::find("ModernWideBandWindow"));
        QVERIFY(classic && modern);
        QVERIFY(waitFor([&] { return modern->ratioGraph()->datasets().item(1)->points().count() >= 60; }, 15000));
        QVERIFY(sim.command("warmup 15.6"));
        QVERIFY(waitFor([&] { return classic->status().controllerStatus()->text() == "WARMUP" && modern->status().controllerStatus()->text() == "WARMUP"; }));
        QVERIFY(savePng(classic, "innovate_classic.png"));
        QVERIFY(savePng(modern, "innovate_modern.png"));
    }
};

QTEST_MAIN(InnovateSerialTest)
#include "tst_innovate_serial.moc"

