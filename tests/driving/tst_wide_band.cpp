#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "app/ui/MainWindowLayout.h"
#include "common/ui/FeatureWindows.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"
#include "driving/InnovateLink.h"
#include "driving/TechEdgeLink.h"
#include "driving/WideBandControl.h"
#include "driving/WideBandLink.h"
#include "driving/ui/Graph.h"
#include "driving/ui/WideBandFunctions.h"
#include "params/UserPreferences.h"
#include "driving/ui/WideBandWindow.h"
#include "driving/ui/ModernWideBandWindow.h"
#include "params/Catalogue.h"
#include "params/WideBandReadings.h"
#include "platform/SettingsStore.h"
#include "common/ui/StallNotice.h"
#include "support/PictureFolder.h"
#include "support/PtyLine.h"
#include "support/SimTechEdge.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// A plain main window for the links: records what they show.
struct FakeView : WideBandView {
    QString rom = QStringLiteral("#####");
    QString afr = QStringLiteral("--.--");
    std::int32_t back = 0;
    std::int32_t fore = 0;
    bool afrEnabled = false;
    int progress = 0;
    int refreshes = 0;
    int statusRefreshes = 0;
    QString romVersion() const override { return rom; }
    void setRomVersion(const QString &t) override { rom = t; }
    QString afrText() const override { return afr; }
    void setAfrText(const QString &t) override { afr = t; }
    void setAfrBackColor(std::int32_t c) override { back = c; }
    void setAfrForeColor(std::int32_t c) override { fore = c; }
    bool afrButtonEnabled() const override { return afrEnabled; }
    void setAfrButtonEnabled(bool e) override { afrEnabled = e; }
    void setProgress2(int v) override { progress = v; }
    void refreshWindows() override { ++refreshes; }
    void refreshStatus() override { ++statusRefreshes; }
};

// A TechEdge sample frame of 28 bytes with the sync at its start.
QByteArray frame(int lambdaWord, int status = 0, int heater = 0)
{
    QByteArray f(28, char(0x11));
    f[0] = char(0x5A);
    f[1] = char(0xA5);
    f[7] = char((lambdaWord >> 8) & 0xFF);
    f[8] = char(lambdaWord & 0xFF);
    f[25] = char(status);
    f[26] = char(heater);
    return f;
}

// The maker's control as a test sets it up: named ports and typed inputs.
class FakeControl : public NoWideBandControl {
public:
    struct Input {
        int type = 1;
        int function = 0;
        std::int32_t sample = 0;
        float multiplier = 14.7f;
    };
    QStringList ports;
    std::vector<Input> inputs;
    int current = -1;
    int connectedPort = -1;
    int connects = 0;
    int starts = 0;
    int input = 0;

    int portCount() const override { return int(ports.size()); }
    void setCurrentPort(int i) override { current = i; }
    QString portName() const override { return ports.value(current); }
    bool connectPort() override
    {
        ++connects;
        connectedPort = current;
        return true;
    }
    int inputCount() const override { return int(inputs.size()); }
    void setCurrentInput(int i) override { input = i; }
    int inputType() const override { return in().type; }
    int inputFunction() const override { return in().function; }
    std::int32_t inputSample() const override { return in().sample; }
    float inputAfrMultiplier() const override { return in().multiplier; }
    void startData() override { ++starts; }

private:
    Input in() const { return input >= 0 && input < int(inputs.size()) ? inputs[std::size_t(input)] : Input{0}; }
};

// The controller's side of the TechEdge protocol on a pseudo-terminal: answers
// each CR-ended command, then streams frames after "t1".
class PtyController : public QObject {
public:
    PtyController()
    {
        if (!line_.ready())
            return;
        notifier_ = new QSocketNotifier(line_.farEnd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readCommands(); });
        connect(&stream_, &QTimer::timeout, this, [this] {
            if (sweep)
                lambdaWord = 3600 + (lambdaWord - 3600 + 37) % 1400;
            write(frame(lambdaWord, status, heater));
        });
    }
    ~PtyController() override
    {
        stream_.stop();
        delete notifier_;
    }
    bool ready() const { return line_.ready(); }
    QString device() const { return line_.device(); }

    // What the controller says; each reply is at least the link's threshold of 10 bytes.
    QByteArray versionReply = QByteArray("v\r\n> 2.16\r\n");
    QByteArray setupReply = QByteArray("\r\n> 03E1\r\n");
    int lambdaWord = 4096;
    int status = 0;
    int heater = 0;
    bool sweep = false; // a saw-tooth of readings, for the pictures
    bool versionTwice = false; // the version reply again 40 ms later, inside the link's 100 ms wait
    bool setupTwice = false;   // the set-up reply again 300 ms later
    QStringList commands;

    void write(const QByteArray &bytes) { line_.reply(bytes); }

private:
    void readCommands()
    {
        char buf[256];
        ssize_t n;
        while ((n = ::read(line_.farEnd(), buf, sizeof buf)) > 0)
            pending_.append(buf, int(n));
        int cr;
        while ((cr = pending_.indexOf('\r')) >= 0) {
            const QString command = QString::fromLatin1(pending_.left(cr));
            pending_.remove(0, cr + 1);
            commands << command;
            answer(command);
        }
    }
    // A reply comes a little after its command, as from a real controller.
    void answer(const QString &command)
    {
        if (command == QLatin1String("tf")) {
            stream_.stop();
            write("tf\r\nreset..\r\n");
            return;
        }
        QTimer::singleShot(30, this, [this, command] { reply(command); });
    }
    void reply(const QString &command)
    {
        if (command == QLatin1String("v")) {
            write(versionReply);
            if (versionTwice)
                QTimer::singleShot(40, this, [this] { write(versionReply); });
        } else if (command == QLatin1String("s03e1")) {
            write(setupReply);
            if (setupTwice)
                QTimer::singleShot(300, this, [this] { write(setupReply); });
        }
        else if (command == QLatin1String("s0406") || command == QLatin1String("w"))
            write("> " + command.toLatin1() + "ok....\r\n");
        else if (command == QLatin1String("t1"))
            stream_.start(15);
    }

    PtyLine line_{0}; // the test names the device under its own port number
    QSocketNotifier *notifier_ = nullptr;
    QByteArray pending_;
    QTimer stream_;
};

// The main window's wide-band tab with the real controls, and the windows registered.
struct MainRig {
    explicit MainRig(WideBandControl &mts)
        : functions((layout.build(&window), layout.wideBandTab()), mts, readings, prefs, &window)
    {
        registerWideBandWindows([this] { return &readings; });
        layout.button(Button::WideBandDisplay)->setEnabled(false);
    }
    ~MainRig()
    {
        for (const char *name : {"WideBandWindow", "ModernWideBandWindow"})
            if (QWidget *w = feature::find(QString::fromLatin1(name)))
                delete w;
    }
    WideBandReadings readings;
    UserPreferences prefs;
    QMainWindow window;
    MainWindowLayout layout;
    WideBandFunctions functions;
};

// Shows what the link tells, as the main window's tab does, for the tests on the link alone.
void showNotices(WideBandLink &link)
{
    QObject::connect(&link, &WideBandLink::notice, &link, [](const WideBandNotice &n) {
        msgbox::show(n.text, n.title, msgbox::Buttons::Ok, n.icon);
    });
}

void useController(const PtyController &pty)
{
    settings::write("Ports", "2", pty.device());
    settings::write("WBO2", "ComPort", "2");
    settings::write("WBO2", "Manufacture", "TechEdge");
    settings::write("Display", "GaugeBack", "0");
}

// A picture of the window for a look by eye, in a folder of the test's own.
bool savePng(QWidget *w, const QString &name) { return PictureFolder().save(w->grab(), QString(name).remove(".png")); }

// Waits until `count` more blocks have stepped the wide-band activity count read by `progress`:
// whatever was still on the line before has been taken by then.
template <class Progress>
bool blocksPass(Progress progress, int count)
{
    for (int k = 0; k < count; ++k) {
        const int before = progress();
        if (!waitFor([&] { return progress() != before; }, 5000))
            return false;
    }
    return true;
}

// The program's defaults, with the TechEdge controller chosen on port 2 (where the simulated one listens).
bool chooseTechEdge(const QString &folder)
{
    if (!startup::writeDefaults(folder))
        return false;
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    settings::write("WBO2", "ComPort", "2");
    settings::write("WBO2", "Manufacture", "TechEdge");
    return true;
}

} // namespace

class WideBandTest : public QObject {
    Q_OBJECT
private slots:
    void lambdaWords_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<float>("afr");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("colour");
        QTest::newRow("0 V") << 0 << 5.84f << "05.84" << 0xFF00;
        QTest::newRow("2.5 V, lower fit") << 4096 << 14.70f << "14.70" << 0xFF;
        QTest::newRow("upper fit") << 5000 << 24.25f << "24.25" << 0xFF;
        QTest::newRow("just below 2.5 V") << 4000 << 14.35f << "14.35" << 0xFF00;
        QTest::newRow("largest word") << 32767 << wideband::afrFromLambdaWord(32767)
                                       << wideband::fixedCaption(wideband::afrFromLambdaWord(32767)) << 0xFF;
    }
    void lambdaWords()
    {
        QFETCH(int, word);
        QFETCH(float, afr);
        QFETCH(QString, caption);
        QFETCH(int, colour);
        const float got = wideband::afrFromLambdaWord(std::int16_t(word));
        QCOMPARE(got, afr);
        QCOMPARE(wideband::fixedCaption(got), caption);
        QCOMPARE(wideband::afrColour(got), colour);
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<float>("afr");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("heater");
        QTest::newRow("sync at 0") << frame(4096, 33, 36) + frame(0) << true << 14.70f << 33 << 36;
        QTest::newRow("sync at 28") << QByteArray(28, 'x') + frame(5000, 1, 2) << true << 24.25f << 1 << 2;
        QTest::newRow("sync only at 29") << QByteArray(29, 'x') + frame(5000) << false << 0.f << 0 << 0;
        QTest::newRow("lambda high byte 0x80") << frame(0x8000) + frame(0) << false << 0.f << 0 << 0;
        QTest::newRow("two frames, first taken") << frame(0, 5, 0) + frame(5000, 6, 0) << true << 5.84f << 5 << 0;
        QTest::newRow("no sync") << QByteArray(56, char(0x5A)) << false << 0.f << 0 << 0;
        QTest::newRow("frame cut short") << frame(4096).left(20) << false << 0.f << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << 0.f << 0 << 0;
        // Words above the controller's 0 to 5 V range: the status, but no ratio (-1).
        QTest::newRow("word 8191, top of the range") << frame(8191, 1, 0) + frame(0) << true
                                                     << wideband::afrFromLambdaWord(8191) << 1 << 0;
        QTest::newRow("word 8192") << frame(8192, 9, 4) + frame(0) << true << -1.f << 9 << 4;
        QTest::newRow("word 20000") << frame(20000, 33, 0) + frame(0) << true << -1.f << 33 << 0;
        QTest::newRow("word 32767") << frame(32767, 11, 5) + frame(0) << true << -1.f << 11 << 5;
        // Warming up, calibrating or failing, the controller measures nothing: no ratio.
        QTest::newRow("cold") << frame(4096, 2, 0) + frame(0) << true << -1.f << 2 << 0;
        QTest::newRow("cold, heading bit") << frame(4096, 34, 0) + frame(0) << true << -1.f << 34 << 0;
        QTest::newRow("warm-up") << frame(4096, 9, 0) + frame(0) << true << -1.f << 9 << 0;
        QTest::newRow("error") << frame(4096, 139, 3) + frame(0) << true << -1.f << 139 << 3;
        QTest::newRow("invalid") << frame(4096, 15, 0) + frame(0) << true << -1.f << 15 << 0;
        QTest::newRow("configuration") << frame(4096, 4, 0) + frame(0) << true << 14.70f << 4 << 0;
        QTest::newRow("no named condition") << frame(4096, 20, 0) + frame(0) << true << 14.70f << 20 << 0;
        // A sync pair among a frame's data: the next sync is not a frame length on.
        QByteArray tail(12, char(0x11));
        tail[0] = char(0x5A);
        tail[1] = char(0xA5);
        tail[7] = char(0x02); // the word a false frame would carry
        tail[8] = char(0x00);
        QTest::newRow("false sync before the frame") << tail + frame(4096, 1, 2) + frame(4096) << true << 14.70f << 1
                                                     << 2;
        QByteArray inFrame = frame(4096, 1, 2);
        inFrame[12] = char(0x5A);
        inFrame[13] = char(0xA5);
        QTest::newRow("false sync in the frame's data") << inFrame.mid(5) + frame(5000, 3, 0) + frame(0) << true
                                                        << 24.25f << 3 << 0;
        QTest::newRow("only false syncs") << tail + tail + tail << false << 0.f << 0 << 0;
        // Where the block ends before the next frame's start, nothing can be checked.
        QTest::newRow("next sync beyond the block") << frame(4096, 1, 2).left(27) << true << 14.70f << 1 << 2;
        QTest::newRow("next sync half in the block") << QByteArray(27, 'x') + frame(5000, 1, 2) + frame(0).left(1)
                                                     << true << 24.25f << 1 << 2;
        QTest::newRow("next sync half in the block, wrong") << QByteArray(27, 'x') + frame(5000, 1, 2) + QByteArray(1, 'x')
                                                            << false << 0.f << 0 << 0;
    }
    void frames()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, decoded);
        QFETCH(float, afr);
        const auto r = wideband::decodeFrame(block);
        QCOMPARE(r.has_value(), decoded);
        if (!decoded)
            return;
        QCOMPARE(r->afr.value_or(-1.f), afr);
        QTEST(int(r->status), "status");
        QTEST(int(r->heater), "heater");
    }

    // Random bytes never crash the decoder, and every decoded reading lies on the fitted curve.
    void randomBlocks()
    {
        QRandomGenerator rng(7);
        for (int i = 0; i < 5000; ++i) {
            QByteArray block(int(rng.bounded(0, 90)), Qt::Uninitialized);
            for (char &c : block)
                c = char(rng.bounded(256));
            if (i % 3 == 0 && block.size() > 2) {
                const int at = int(rng.bounded(block.size() - 1));
                block[at] = char(0x5A);
                block[at + 1] = char(0xA5);
            }
            if (const auto r = wideband::decodeFrame(block))
                QVERIFY(!r->afr || (*r->afr >= 5.84f && *r->afr <= wideband::afrFromLambdaWord(8191)));
        }
    }

    void statusTexts_data()
    {
        QTest::addColumn<float>("code");
        QTest::addColumn<bool>("heater");
        QTest::addColumn<bool>("headingShown");
        QTest::addColumn<bool>("textShown");
        QTest::addColumn<QString>("text");
        QTest::newRow("33") << 33.f << false << true << true << "Wideband Sense";
        QTest::newRow("160") << 160.f << false << true << false << "Wideband null/off";
        QTest::newRow("20: no row") << 20.f << false << false << true << "before";
        QTest::newRow("5 hides") << 5.f << false << false << false << "before";
        QTest::newRow("3 hides") << 3.f << false << false << false << "before";
        QTest::newRow("4") << 4.f << false << false << true << "Wideband Config";
        // The Innovate statuses stand under their "Wideband PID" heading.
        QTest::newRow("6") << 6.f << false << true << true << "O2";
        QTest::newRow("15 (not lambda)") << 15.f << false << true << true << "INVALID";
        QTest::newRow("8 (function 3)") << 8.f << false << true << true << "RQCALIB";
        QTest::newRow("11 (error)") << 11.f << false << true << true << "ERROR";
        QTest::newRow("9 (warm-up)") << 9.f << false << true << true << "WARMUP";
        QTest::newRow("256 not reduced") << 256.f << false << true << true << "before";
        QTest::newRow("heater 36") << 36.f << true << true << true << "Heater open circuit";
        QTest::newRow("heater 0") << 0.f << true << false << false << "before";
        QTest::newRow("heater 5") << 5.f << true << false << true << "FET failure";
        QTest::newRow("heater 6: no row") << 6.f << true << false << true << "before";
    }
    void statusTexts()
    {
        QFETCH(float, code);
        QFETCH(bool, heater);
        AutoSizeLabel heading(QStringLiteral("head"), nullptr);
        AutoSizeLabel text(QStringLiteral("before"), nullptr);
        heading.setVisible(true);
        text.setVisible(true);
        wbo2::showStatus(code, &heading, &text, heater ? &wbo2::heaterStatus : &wbo2::widebandStatus);
        QTEST(!heading.isHidden(), "headingShown");
        QTEST(!text.isHidden(), "textShown");
        QTEST(text.text(), "text");
    }

    // Status 5 hides without changing the text; a later 1 shows it again.
    void statusHiddenThenShown()
    {
        AutoSizeLabel heading, text(QStringLiteral("O2"), nullptr);
        wbo2::showStatus(5, &heading, &text, &wbo2::widebandStatus);
        QVERIFY(text.isHidden());
        QCOMPARE(text.text(), QString("O2"));
        wbo2::showStatus(1, &heading, &text, &wbo2::widebandStatus);
        QVERIFY(!text.isHidden());
        QCOMPARE(text.text(), QString("Wideband Sense"));
    }

    void progressCycles()
    {
        FakeView view;
        WideBandReadings readings;
        TechEdgeLink link(view, readings);
        QList<int> seen;
        for (int i = 0; i < 22; ++i) {
            link.stepProgress();
            seen << view.progress;
        }
        QCOMPARE(seen[0], 5);
        QCOMPARE(seen[19], 100);
        QCOMPARE(seen[20], 0);
        QCOMPARE(seen[21], 5);
    }

    void innovatePorts_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("connectedPort");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << QStringList{} << "COM1" << -1 << "No MTS Ports available!";
        QTest::newRow("letter case") << QStringList{"COM1"} << "com1" << -1 << "Specified MTS Port not available!";
        QTest::newRow("found") << QStringList{"COM3", "COM1"} << "COM1" << 1 << "";
        QTest::newRow("first of two") << QStringList{"A", "COM1", "COM1"} << "COM1" << 1 << "";
    }
    void innovatePorts()
    {
        QFETCH(QStringList, ports);
        QFETCH(QString, wanted);
        QFETCH(int, connectedPort);
        QFETCH(QString, message);
        TestEnv env;
        settings::write("WBO2", "Manufacture", "Innovate");
        settings::write("WBO2", "PortName", wanted);
        FakeControl mts;
        mts.ports = ports;
        FakeView view;
        view.rom = "2.16";
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        link.connectWideBand();
        QCOMPARE(view.rom, QString("#####"));
        QCOMPARE(view.afr, QString("--.--"));
        QCOMPARE(view.back, wideband::kButtonFace);
        QCOMPARE(mts.connectedPort, connectedPort);
        QCOMPARE(mts.connects, connectedPort < 0 ? 0 : 1);
        if (message.isEmpty()) {
            QVERIFY(env.messages->messages.empty());
        } else {
            QCOMPARE(env.messages->messages.back().text, message);
            QCOMPARE(env.messages->messages.back().title, QString("Dazide Torvane I"));
        }
    }

    // A maker name the dialog does not offer (TechEdge in other letters too) is unreadable: it is
    // named, and the default maker, TechEdge, is connected; Innovate is taken as it stands.
    void makerNameIsExact_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("techEdge");
        QTest::newRow("other case") << "techedge" << true << true;
        QTest::newRow("unknown") << "Bogus" << true << true;
        QTest::newRow("Innovate") << "Innovate" << false << false;
    }
    void makerNameIsExact()
    {
        QFETCH(QString, maker);
        QFETCH(bool, named);
        QFETCH(bool, techEdge);
        TestEnv env;
        settings::write("WBO2", "Manufacture", maker);
        NoWideBandControl mts;
        FakeView view;
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        link.connectWideBand();
        QTRY_VERIFY(!env.messages->messages.empty());
        QCoreApplication::processEvents();
        bool toldMaker = false, toldInnovate = false;
        for (const auto &m : env.messages->messages) {
            toldMaker |= m.text.contains("WBO2\\Manufacture = \"" + maker + "\" (Settings > Communication)");
            toldInnovate |= m.text == "No MTS Ports available!";
        }
        QCOMPARE(toldMaker, named);
        QCOMPARE(toldInnovate, !techEdge);
    }

    void innovateResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("no data") << -1 << "No MTS Data detected";
        QTest::newRow("error 5") << 5 << "Connect Error: 5";
    }
    void innovateResults()
    {
        QFETCH(int, result);
        TestEnv env;
        FakeControl mts;
        FakeView view;
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        mts.raiseConnectResult(result);
        QTEST(env.messages->messages.back().text, "message");
        QCOMPARE(mts.starts, 0);
        mts.raiseTimeout();
        // The system's text, then what to check.
        QVERIFY(env.messages->messages.back().text.startsWith("Connection Timeout. The Innovate controller sent "
                                                              "nothing: check"));
    }

    // Every connection searches afresh: a lambda input of an earlier chain is not kept.
    void lambdaSearch()
    {
        TestEnv env;
        FakeControl mts;
        FakeView view;
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        InnovateLink &innovate = link.innovate();
        mts.inputs.assign(10, FakeControl::Input{2});
        mts.inputs[9].type = 1; // the tenth input of a long chain is searched too
        mts.raiseConnectResult(0);
        QCOMPARE(innovate.mtsChannel, 9);
        QCOMPARE(mts.starts, 1);
        mts.inputs[3].type = 1;
        mts.raiseConnectResult(0);
        QCOMPARE(innovate.mtsChannel, 3);
        mts.inputs[3].type = 2; // the next lambda input now
        mts.raiseConnectResult(0);
        QCOMPARE(innovate.mtsChannel, 9);
        mts.inputs[9].type = 2; // no lambda input now: back to the first
        mts.raiseConnectResult(0);
        QCOMPARE(innovate.mtsChannel, 0);
        mts.inputs[3].type = 1;
        mts.raiseConnectResult(0);
        mts.inputs.clear(); // no inputs
        mts.raiseConnectResult(0);
        QCOMPARE(innovate.mtsChannel, 0);
    }

    // A chain that shrinks under the lambda input found: nothing is read past its inputs.
    void lambdaInputGone()
    {
        TestEnv env;
        FakeControl mts;
        FakeView view;
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        mts.inputs.assign(4, FakeControl::Input{2, 0, 100, 0});
        mts.inputs[3] = FakeControl::Input{1, 0, 500, 14.7f};
        mts.raiseConnectResult(0);
        QCOMPARE(link.innovate().mtsChannel, 3);
        mts.raiseSampleReady();
        QCOMPARE(readings.value(0), 14.7f);
        mts.inputs.resize(2);
        mts.input = -1;
        const int refreshes = view.refreshes;
        mts.raiseSampleReady();
        QCOMPARE(mts.input, -1); // no input selected
        QCOMPARE(readings.value(9), 15.f);
        QCOMPARE(readings.value(0), 14.7f);
        QCOMPARE(view.refreshes, refreshes); // no new ratio for the gauge or the chart
        QCOMPARE(view.statusRefreshes, 1);
        QCOMPARE(view.afr, QString("--.--"));
        QVERIFY(!readings.current());
    }

    void innovateSamples_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("sample");
        QTest::addColumn<float>("cell0");
        QTest::addColumn<int>("cell9");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("colour");
        QTest::newRow("lambda 1.0") << 1 << 0 << 500 << 14.7f << 0 << "14.7" << 0xFF;
        QTest::newRow("lambda 0.5") << 1 << 0 << 0 << 7.35f << 0 << "7.35" << 0xFF00;
        QTest::newRow("O2 level 14.0 %") << 1 << 1 << 140 << 9.f << 6 << "--.--" << 0;
        // Function 1 is the free-air O2 level, no ratio: the status "O2".
        QTest::newRow("function 1 (O2 level)") << 1 << 1 << 209 << 9.f << 6 << "--.--" << 0;
        QTest::newRow("function 3 (status)") << 1 << 3 << 209 << 9.f << 8 << "--.--" << 0;
        QTest::newRow("not lambda") << 2 << 0 << 500 << 9.f << 15 << "--.--" << 0;
        QTest::newRow("calibrating (function 2)") << 1 << 2 << 0 << 9.f << 7 << "--.--" << 0;
        QTest::newRow("warming up (function 4)") << 1 << 4 << 156 << 9.f << 9 << "--.--" << 0;
        QTest::newRow("error (function 6)") << 1 << 6 << 2 << 9.f << 11 << "--.--" << 0;
        QTest::newRow("sample out of range") << 1 << 0 << 40000 << 9.f << 99 << "old" << 0;
    }
    void innovateSamples()
    {
        QFETCH(int, type);
        QFETCH(int, function);
        QFETCH(int, sample);
        TestEnv env;
        FakeControl mts;
        FakeView view;
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        readings.setValue(0, 9);
        readings.setValue(9, 99);
        readings.setValue(10, 36);
        mts.inputs = {FakeControl::Input{type, function, sample, 14.7f}};
        view.afr = QStringLiteral("old");
        const int progressBefore = view.progress;
        mts.raiseSampleReady();
        QTEST(readings.value(0), "cell0");
        QFETCH(int, cell9);
        QCOMPARE(int(readings.value(9)), cell9);
        QCOMPARE(readings.value(10), 36.f); // never written by this link
        QTEST(view.afr, "caption");
        QTEST(int(view.fore), "colour");
        QCOMPARE(view.afrEnabled, cell9 == 0);
        // A reading feeds gauge and chart; a status only the status texts, and no reader takes the old ratio.
        QCOMPARE(view.refreshes, cell9 == 0 ? 1 : 0);
        QCOMPARE(view.statusRefreshes, cell9 == 0 || cell9 == 99 ? 0 : 1);
        if (cell9 != 99)
            QCOMPARE(readings.current(), cell9 == 0);
        QCOMPARE(view.progress, progressBefore + 5);
    }

    void techEdgeOpenFailures()
    {
        TestEnv env;
        settings::write("WBO2", "Manufacture", "TechEdge");
        settings::write("WBO2", "ComPort", "0");
        FakeView view;
        NoWideBandControl mts;
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        link.connectWideBand();
        QCOMPARE(env.messages->messages.back().text,
                 QString("Could not open port 0:\nPort numbers run from 1 to 255: choose the port in the settings."));
        QCOMPARE(env.messages->messages.back().title, QString("Dazide Torvane I"));
        QCOMPARE(link.techEdge().wideBandState, std::int16_t(0));
        QVERIFY(!link.techEdge().port().isOpen());
        // A port number that does not read: its default (0, no port), told once; no "error #13".
        settings::write("WBO2", "ComPort", "x");
        link.connectWideBand();
        QVERIFY(waitFor([&] { return env.messages->messages.back().text.contains("WBO2\\ComPort = \"x\""); }));
        for (const auto &m : env.messages->messages)
            QVERIFY(!m.text.contains("#13"));
    }

    // A second version reply during the version wait: one set-up per Connect.
    void techEdgeVersionRepeated()
    {
        TestEnv env;
        PtyController pty;
        QVERIFY(pty.ready());
        pty.versionTwice = true;
        useController(pty);
        NoWideBandControl mts;
        MainRig rig(mts);
        TechEdgeLink &link = rig.functions.link().techEdge();
        rig.layout.button(Button::ConnectWideBand)->click();
        // A second reply that a busy machine delays past the wait reads as a wrong set-up reply.
        QVERIFY(waitFor([&] { return link.wideBandState == TechEdgeLink::Streaming || !env.messages->messages.empty(); }));
        QCOMPARE(pty.commands.count("s03e1"), 1);
        QCOMPARE(pty.commands.count("v"), 1);
        QCOMPARE(rig.layout.lblROMver()->text(), QString("2.16"));
        rig.functions.closeWideBandPort();
    }

    // The whole dialogue against a controller on a pseudo-terminal, into the main window's controls.
    void techEdgeEndToEnd()
    {
        TestEnv env;
        PtyController pty;
        QVERIFY(pty.ready());
        useController(pty);
        NoWideBandControl mts;
        MainRig rig(mts);
        TechEdgeLink &link = rig.functions.link().techEdge();
        QVERIFY(!rig.layout.button(Button::WideBandDisplay)->isEnabled());

        rig.layout.button(Button::ConnectWideBand)->click();
        QVERIFY(waitFor([&] { return link.wideBandState == TechEdgeLink::Streaming; }));
        QCOMPARE(pty.commands, (QStringList{"tf", "v", "s03e1", "s0406", "w", "t1"}));
        QCOMPARE(rig.layout.lblROMver()->text(), QString("2.16"));
        QVERIFY(waitFor([&] { return rig.layout.button(Button::WideBandDisplay)->isEnabled(); }));
        QCOMPARE(rig.readings.value(0), 14.70f);
        QCOMPARE(rig.layout.lblAFR()->text(), QString("14.70"));
        QCOMPARE(rig.layout.lblAFR()->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(rig.layout.lblAFR()->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(env.messages->messages.empty());

        pty.lambdaWord = 0;
        pty.status = 33;
        pty.heater = 36;
        QVERIFY(waitFor([&] { return rig.layout.lblAFR()->text() == "05.84"; }));
        QCOMPARE(rig.layout.lblAFR()->palette().color(QPalette::WindowText), QColor(Qt::green));
        QVERIFY(waitFor([&] { return rig.readings.value(10) == 36.f; }));
        QCOMPARE(rig.readings.value(9), 33.f);

        // A wrong lambda word changes nothing but still steps the bar.
        pty.lambdaWord = 0x8000;
        const int before = rig.layout.progressBar2()->value();
        QVERIFY(waitFor([&] { return rig.layout.progressBar2()->value() != before; }));
        QVERIFY(blocksPass([&] { return rig.layout.progressBar2()->value(); }, 3));
        QCOMPARE(rig.layout.lblAFR()->text(), QString("05.84"));
        QVERIFY(rig.layout.button(Button::WideBandDisplay)->isEnabled());

        // Connect again while streaming: from "tf" once more, version read again.
        pty.lambdaWord = 5000;
        pty.commands.clear();
        rig.layout.button(Button::ConnectWideBand)->click();
        QCOMPARE(rig.layout.lblAFR()->text(), QString("--.--"));
        QVERIFY2(waitFor([&] { return rig.layout.lblAFR()->text() == "24.25"; }),
                 qPrintable(pty.commands.join(',') + " state " + QString::number(link.wideBandState) + " "
                            + rig.layout.lblAFR()->text()));
        QCOMPARE(pty.commands.first(), QString("tf"));
        QCOMPARE(rig.layout.lblROMver()->text(), QString("2.16"));

        rig.functions.closeWideBandPort();
        QVERIFY(!link.port().isOpen());
    }

    // The simulated controller on a pseudo-terminal, steady at 14.70, with words above its range
    // in every third frame and a sync pair among the data of every fourth: only 14.70 ever reaches
    // the values, the gauge and the chart, and the label shows 14.70 or no ratio; the status of
    // the bad frames still shows.
    void techEdgeBadWordsAndFalseSyncs()
    {
        TestEnv env;
        QVERIFY(startup::writeDefaults(env.folder()));
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        SimTechEdge sim({"--word", "4096", "--status", "33", "--bad-every", "3", "--false-sync-every", "4"});
        QVERIFY(sim.ready());
        settings::write("WBO2", "ComPort", "2");
        settings::write("WBO2", "Manufacture", "TechEdge");
        settings::write("Display", "GaugeBack", "0");
        NoWideBandControl mts;
        MainRig rig(mts);
        rig.window.show();
        TechEdgeLink &link = rig.functions.link().techEdge();
        rig.functions.connectWideBand();
        QVERIFY2(waitFor([&] { return rig.layout.button(Button::WideBandDisplay)->isEnabled(); }, 10000),
                 qPrintable(QString("state %1, sent %2").arg(link.wideBandState).arg(sim.commands().join(','))));
        QCOMPARE(sim.commands(), (QStringList{"tf", "v", "s03e1", "s0406", "w", "t1"}));
        QCOMPARE(rig.layout.lblROMver()->text(), QString("2.16"));
        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *classic = qobject_cast<WideBandWindow *>(feature::find("WideBandWindow"));
        QVERIFY(classic);

        QSet<QString> shown;
        QSet<float> values;
        const auto watch = [&] {
            shown << rig.layout.lblAFR()->text();
            values << rig.readings.value(0);
            return classic->ratioGraph()->datasets().item(1)->points().count() >= 80;
        };
        QVERIFY(waitFor(watch, 15000));
        // A frame without a ratio shows none, never an older one.
        QCOMPARE(shown, (QSet<QString>{"14.70", "--.--"}));
        QCOMPARE(values, QSet<float>{14.70f});
        for (const auto &point : classic->ratioGraph()->datasets().item(1)->points())
            QCOMPARE(point->value(), double(14.70f));
        QCOMPARE(classic->lblValue()->text(), QString("14.70"));
        QCOMPARE(classic->status().controllerStatus()->text(), QString("Wideband Sense"));

        // Nothing but words out of range: the status follows, the ratio stays, the chart waits.
        QVERIFY(sim.command("word 20000"));
        QVERIFY(sim.command("status 9"));
        QVERIFY(waitFor([&] { return classic->status().controllerStatus()->text() == "WARMUP"; }, 5000));
        QCOMPARE(rig.readings.value(9), 9.f);
        QVERIFY(blocksPass([&] { return link.progCount2(); }, 2)); // blocks of the old word may still be on the line
        const auto newest = [&] { return classic->ratioGraph()->datasets().item(1)->points().item(80); };
        const auto before = newest();
        QVERIFY(blocksPass([&] { return link.progCount2(); }, 4)); // blocks keep coming
        QCOMPARE(rig.readings.value(0), 14.70f);
        // No ratio: the main window's label says so, as the window's gauge does.
        QCOMPARE(rig.layout.lblAFR()->text(), QString("--.--"));
        QCOMPARE(classic->lblValue()->text(), QString("--.--"));
        QVERIFY(!rig.readings.current());
        QCOMPARE(newest(), before); // no point added
        QVERIFY(savePng(classic, "wide_band_out_of_range.png"));

        // Back in range and out of the warm-up: ratios again.
        QVERIFY(sim.command("status 33"));
        QVERIFY(sim.command("word 5000"));
        QVERIFY(waitFor([&] { return rig.layout.lblAFR()->text() == "24.25"; }, 5000));
        rig.functions.closeWideBandPort();
    }

    // The main window's label and both windows' gauges across the controller's states: a ratio
    // where the frame carries one, "--.--" on all three where it does not, the status shown.
    void techEdgeLabelAcrossStates()
    {
        TestEnv env;
        QVERIFY(startup::writeDefaults(env.folder()));
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        PtyController pty;
        QVERIFY(pty.ready());
        useController(pty);
        NoWideBandControl mts;
        MainRig rig(mts);
        rig.window.show();
        rig.functions.connectWideBand();
        QVERIFY(waitFor([&] { return rig.layout.lblAFR()->text() == "14.70"; }));
        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        rig.prefs.setModernGauges(true);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *classic = qobject_cast<WideBandWindow *>(feature::find("WideBandWindow"));
        auto *modern = qobject_cast<ModernWideBandWindow *>(feature::find("ModernWideBandWindow"));
        QVERIFY(classic && modern);
        struct Step {
            int word, status;
            QString label;
            const char *statusText;
        };
        const Step steps[] = {
            {4096, 0, "14.70", "Wideband null/off"},
            {20000, 0, "--.--", "Wideband null/off"}, // a word above the range
            {5000, 1, "24.25", "Wideband Sense"},
            {4096, 2, "--.--", "Wideband Cold"},
            {0, 33, "05.84", "Wideband Sense"},
            {4096, 9, "--.--", "WARMUP"},
            {4300, 4, wideband::fixedCaption(wideband::afrFromLambdaWord(4300)), "Wideband Config"},
            {4096, 11, "--.--", "ERROR"},
            {4096, 3, "14.70", "ERROR"}, // 3 hides the text, leaving it as it was
            {8192, 7, "--.--", "INCALIB"},
            {5000, 0, "24.25", "Wideband null/off"},
        };
        for (const Step &step : steps) {
            const QString &label = step.label;
            pty.lambdaWord = step.word;
            pty.status = step.status;
            QVERIFY2(waitFor([&] {
                         return rig.layout.lblAFR()->text() == label
                                && classic->status().controllerStatus()->text() == step.statusText;
                     }),
                     qPrintable(QString("word %1 status %2: %3").arg(step.word).arg(step.status)
                                    .arg(rig.layout.lblAFR()->text())));
            // Blocks of the old state may still be on the line: the next ones settle it.
            const int progress = rig.functions.link().techEdge().progCount2();
            QVERIFY(waitFor([&] { return rig.functions.link().techEdge().progCount2() != progress; }));
            QCOMPARE(rig.layout.lblAFR()->text(), label);
            QCOMPARE(classic->lblValue()->text() == "--.--", label == "--.--");
            QCOMPARE(modern->lblValue()->text() == "--.--", label == "--.--");
            QCOMPARE(modern->gauge().showsReading(), label != "--.--");
            QCOMPARE(rig.readings.current(), label != "--.--");
            QCOMPARE(rig.readings.value(9), float(step.status));
            if (step.status == 9)
                QVERIFY(savePng(&rig.window, "wide_band_main_warmup.png"));
        }
        QVERIFY(rig.layout.button(Button::WideBandDisplay)->isEnabled());
        rig.functions.closeWideBandPort();
    }

    void techEdgeReplies_data()
    {
        QTest::addColumn<QByteArray>("versionReply");
        QTest::addColumn<QByteArray>("setupReply");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("prompt at 3") << QByteArray("v\r\n> 2.16\r\n") << QByteArray("\r\n> 03E1\r\n") << 3 << "";
        QTest::newRow("prompt at 4") << QByteArray("v   > 2.16\r\n") << QByteArray("\r\n> 03E1\r\n") << 1 << "";
        // The tail of earlier output that reached the port after the flush, joined to the reply.
        QTest::newRow("prompt at a line's start") << QByteArray("v\r\n\n> 2.16\r\n") << QByteArray("\r\n> 03E1\r\n") << 3 << "";
        QTest::newRow("reset reply's tail before the reply")
            << QByteArray("set\rv\r\n> 2.16\r\n") << QByteArray("et\r\n\r\n> 03E1\r\n") << 3 << "";
        // Told once, then nothing more is taken until the next Connect.
        QTest::newRow("set-up refused") << QByteArray("> 1.00....\r\n") << QByteArray("> 03x9....\r\n")
                                        << int(TechEdgeLink::SetupRefused) << "WBO2 version not compatable 03x9";
    }
    void techEdgeReplies()
    {
        QFETCH(QByteArray, versionReply);
        QFETCH(QByteArray, setupReply);
        QFETCH(int, state);
        QFETCH(QString, message);
        TestEnv env;
        PtyController pty;
        QVERIFY(pty.ready());
        useController(pty);
        pty.versionReply = versionReply;
        pty.setupReply = setupReply;
        FakeView view;
        NoWideBandControl mts;
        WideBandReadings readings;
        WideBandLink link(view, mts, readings);
        showNotices(link);
        link.connectWideBand();
        QVERIFY(waitFor([&] { return link.techEdge().wideBandState == state; }));
        QTest::qWait(300); // an absence: a reply taken twice would move the state on by now
        QCOMPARE(int(link.techEdge().wideBandState), state);
        if (message.isEmpty()) {
            QVERIFY(env.messages->messages.empty());
        } else {
            QCOMPARE(env.messages->messages.back().text, message);
            QCOMPARE(env.messages->messages.back().title, QString("Dazide Torvane"));
            QCOMPARE(env.messages->messages.back().icon, msgbox::Icon::Exclamation);
            QCOMPARE(pty.commands.last(), QString("s03e1"));
        }
    }

    // A refused set-up whose prompt comes again while its box is open: one box, opened after
    // the receive handler has returned, and the link sends nothing more.
    void techEdgeRefusalToldOnce()
    {
        TestEnv env;
        PtyController pty;
        QVERIFY(pty.ready());
        useController(pty);
        pty.setupReply = QByteArray("> 03E0\r\n....");
        pty.setupTwice = true;
        NoWideBandControl mts;
        MainRig rig(mts);
        int open = 0, deepest = 0;
        // The user reads the box a while: its own event loop runs meanwhile, as a modal box's does.
        env.messages->respond = [&](const RecordedMessage &) {
            deepest = std::max(deepest, ++open);
            QTest::qWait(800);
            --open;
            return msgbox::Answer::Ok;
        };
        rig.functions.connectWideBand();
        QVERIFY(waitFor([&] { return !env.messages->messages.empty() && open == 0; }));
        QTest::qWait(300); // an absence: a second box for the repeated prompt would be open by now
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(deepest, 1);
        QCOMPARE(env.messages->messages.front().text, QString("WBO2 version not compatable 03E0"));
        QCOMPARE(env.messages->messages.front().title, QString("Dazide Torvane"));
        QCOMPARE(pty.commands.last(), QString("s03e1"));
        QCOMPARE(int(rig.functions.link().techEdge().wideBandState), int(TechEdgeLink::SetupRefused));
        rig.functions.closeWideBandPort();
    }

    // A controller that stops sending mid-stream: after the link's bound the main window's label
    // and both windows show no ratio and say why; its next frame takes that back.
    void techEdgeFallsSilent()
    {
        TestEnv env;
        QVERIFY(chooseTechEdge(env.folder()));
        SimTechEdge sim({"--word", "4096"});
        QVERIFY(sim.ready());
        NoWideBandControl mts;
        MainRig rig(mts);
        rig.layout.tabStrip()->setCurrentIndex(3);
        rig.window.show();
        rig.functions.connectWideBand();
        QVERIFY(waitFor([&] { return rig.layout.lblAFR()->text() == "14.70"; }, 10000));
        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *classic = qobject_cast<WideBandWindow *>(feature::find("WideBandWindow"));
        QVERIFY(classic);
        QVERIFY(!rig.layout.afrNotice()->isVisibleTo(&rig.window));

        QVERIFY(sim.command("silent on"));
        QVERIFY(waitFor([&] { return rig.layout.lblAFR()->text() == "--.--"; }, 10000));
        QVERIFY(rig.layout.afrNotice()->isVisibleTo(&rig.window));
        QVERIFY(rig.layout.afrNotice()->text().contains("stopped sending"));
        QCOMPARE(classic->lblValue()->text(), QString("--.--"));
        QVERIFY(stallnotice::shown(classic).contains("stopped sending"));
        QVERIFY(!rig.readings.current());
        // A window opened while the controller is silent says so too.
        rig.prefs.setModernGauges(true);
        rig.layout.button(Button::WideBandDisplay)->click();
        QWidget *modern = feature::find("ModernWideBandWindow");
        QVERIFY(modern);
        QVERIFY(stallnotice::shown(modern).contains("stopped sending"));
        QVERIFY(savePng(classic, "wide_band_silent.png"));
        QVERIFY(savePng(&rig.window, "main_window_wide_band_silent.png"));

        QVERIFY(sim.command("silent off"));
        QVERIFY(waitFor([&] { return rig.layout.lblAFR()->text() == "14.70"; }, 10000));
        QVERIFY(!rig.layout.afrNotice()->isVisibleTo(&rig.window));
        QVERIFY(stallnotice::shown(classic).isEmpty());
        QVERIFY(env.messages->messages.empty());
        rig.functions.closeWideBandPort();
    }

    // A controller that sends nothing from the start is told once, and Connect still works later.
    void techEdgeSilentFromTheStart()
    {
        TestEnv env;
        QVERIFY(chooseTechEdge(env.folder()));
        SimTechEdge sim({"--word", "4096"});
        QVERIFY(sim.ready());
        QVERIFY(sim.command("silent on"));
        NoWideBandControl mts;
        MainRig rig(mts);
        rig.window.show();
        rig.functions.connectWideBand();
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }, 10000));
        QVERIFY(env.messages->messages.front().text.contains("does not answer"));
        QCOMPARE(rig.layout.lblAFR()->text(), QString("--.--"));
        // Told once per silence, not again while the dialogue goes on waiting.
        testwait::pauseMs(3 * TechEdgeLink::kSilenceMs);
        QCOMPARE(env.messages->messages.size(), std::size_t(1));

        QVERIFY(sim.command("silent off"));
        rig.functions.connectWideBand();
        QVERIFY(waitFor([&] { return rig.layout.lblAFR()->text() == "14.70"; }, 10000));
        QCOMPARE(env.messages->messages.size(), std::size_t(1));
        rig.functions.closeWideBandPort();
    }

    // Connect pressed again while the controller streams: frames still in flight reach the
    // reopened port before the reset reply, and each Connect still ends in the stream.
    void techEdgeConnectWhileStreaming()
    {
        TestEnv env;
        QVERIFY(chooseTechEdge(env.folder()));
        SimTechEdge sim({"--word", "4096"});
        QVERIFY(sim.ready());
        NoWideBandControl mts;
        MainRig rig(mts);
        rig.window.show();
        for (int press = 0; press < 6; ++press) {
            rig.functions.connectWideBand();
            QCOMPARE(rig.layout.lblAFR()->text(), QString("--.--"));
            QVERIFY2(waitFor([&] { return rig.layout.lblAFR()->text() == "14.70"; }), qPrintable(QString::number(press)));
            // Later presses come at once, or a few frames into the stream.
            testwait::pauseMs(press % 2 ? 40 : 0);
        }
        QCOMPARE(sim.commands().count("tf"), 6);
        QVERIFY(env.messages->messages.empty());
        rig.functions.closeWideBandPort();
    }

    // Both windows while frames arrive: refreshed, chart filled, status shown; pictures saved.
    void windowsWhileStreaming()
    {
        TestEnv env;
        QVERIFY(startup::writeDefaults(env.folder()));
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        PtyController pty;
        QVERIFY(pty.ready());
        useController(pty);
        NoWideBandControl mts;
        MainRig rig(mts);
        rig.window.show();
        pty.lambdaWord = 4300;
        pty.status = 33;
        pty.heater = 36;
        rig.functions.connectWideBand();
        QVERIFY(waitFor([&] { return rig.layout.button(Button::WideBandDisplay)->isEnabled(); }));

        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *classic = qobject_cast<WideBandWindow *>(feature::find("WideBandWindow"));
        QVERIFY(classic);
        QCOMPARE(classic->windowTitle(), QString("WBO2"));
        QCOMPARE(classic->lblName()->text(), QString("AFR"));
        // Past 80 readings the chart keeps the last 80.
        QVERIFY(waitFor([&] { return classic->ratioGraph()->datasets().item(1)->points().count() >= 80; }, 8000));
        QVERIFY(blocksPass([&] { return rig.functions.link().techEdge().progCount2(); }, 4));
        QCOMPARE(classic->ratioGraph()->datasets().item(1)->points().count(), 80);
        QCOMPARE(classic->status().controllerStatus()->text(), QString("Wideband Sense"));
        QVERIFY(!classic->status().controllerHeading()->isHidden());
        QCOMPARE(classic->status().heaterStatus()->text(), QString("Heater open circuit"));
        QCOMPARE(classic->lblValue()->text(), wideband::fixedCaption(rig.readings.value(0)));
        // The controller status stays left of the gauge, whatever its text.
        for (const auto &[status, caption] : {std::pair{9, "WARMUP"}, std::pair{4, "Wideband Config"},
                                              std::pair{7, "INCALIB"}, std::pair{11, "ERROR"},
                                              std::pair{33, "Wideband Sense"}}) {
            pty.status = status;
            const char *text = caption; // a lambda may not capture a structured binding (clang)
            QVERIFY2(waitFor([&] { return classic->status().controllerStatus()->text() == text; }), text);
            QVERIFY2(classic->status().controllerStatus()->geometry().right() < classic->picGauge()->geometry().left(),
                     text);
            QVERIFY(classic->status().heaterStatus()->geometry().left() > classic->picGauge()->geometry().right());
        }
        // A saw-tooth of readings for the pictures: the chart shows a good part of one.
        pty.sweep = true;
        QVERIFY(waitFor([&] {
            QSet<double> shown;
            for (const auto &point : classic->ratioGraph()->datasets().item(1)->points())
                shown << point->value();
            return shown.size() >= 30;
        }));
        classic->lblMax()->clicked();
        QCOMPARE(classic->lblMax()->text(), QString()); // no peak until the next reading
        QVERIFY(savePng(classic, "wide_band_classic.png"));

        rig.prefs.setModernGauges(true);
        rig.layout.button(Button::WideBandDisplay)->click();
        auto *modern = qobject_cast<ModernWideBandWindow *>(feature::find("ModernWideBandWindow"));
        QVERIFY(modern);
        QCOMPARE(modern->gauge().gaugeTitle(), QString("WBo2"));
        QVERIFY(waitFor([&] { return modern->ratioGraph()->datasets().item(1)->points().count() >= 40; }, 5000));
        QVERIFY(classic->isVisible()); // both refreshed
        QCOMPARE(modern->status().controllerStatus()->text(), QString("Wideband Sense"));
        QVERIFY(savePng(modern, "wide_band_modern.png"));
        rig.layout.tabStrip()->setCurrentIndex(3);
        QVERIFY(savePng(&rig.window, "wide_band_main.png"));

        // Closing a window stops nothing; reopening starts an empty chart that fills at once.
        classic->close();
        QVERIFY(waitFor([] { return !feature::find("WideBandWindow"); }));
        pty.lambdaWord = 3000;
        QVERIFY(waitFor([&] { return rig.readings.value(0) < 14.7f; }));
        rig.prefs.setModernGauges(false);
        rig.layout.button(Button::WideBandDisplay)->click();
        classic = qobject_cast<WideBandWindow *>(feature::find("WideBandWindow"));
        QVERIFY(classic);
        QVERIFY(waitFor([&] { return classic->ratioGraph()->datasets().item(1)->points().count() > 0; }));
        QVERIFY(classic->ratioGraph()->datasets().item(1)->points().count() < 80);
        rig.functions.closeWideBandPort();
    }

    // While the controller reports a status the dial shows no ratio: no text, no needle or
    // arc, no peak; the next sample shows again.
    void dialDuringStatus()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        WideBandReadings readings; // a status before any ratio
        readings.setValue(WideBandReadings::kRatio, 16.17f);
        WideBandWindow classic(nullptr, &readings);
        std::unique_ptr<QWidget> anti(ModernWideBandWindow::create(nullptr, &readings));
        auto *modern = static_cast<ModernWideBandWindow *>(anti.get());
        classic.show();
        modern->show();
        QVERIFY(QTest::qWaitForWindowExposed(modern, testwait::limitMs()));
        classic.WBO2show();
        modern->WBO2show();
        QCOMPARE(classic.lblMax()->text(), QString());
        QVERIFY(!classic.needle()->isVisible());
        QVERIFY(!modern->gauge().showsReading());
        readings.setCurrent(true);
        readings.setValue(WideBandReadings::kRatio, 13.23f);
        classic.WBO2show();
        modern->WBO2show();
        QVERIFY(classic.needle()->isVisible());
        QVERIFY(modern->gauge().showsReading());
        readings.setCurrent(false); // RQCALIB: cell 0 still holds 13.23
        classic.WBO2show();
        modern->WBO2show();
        QCOMPARE(classic.lblValue()->text(), wideband::kNoRatio);
        QCOMPARE(modern->lblValue()->text(), wideband::kNoRatio);
        QVERIFY(!classic.needle()->isVisible());
        QVERIFY(!modern->gauge().showsReading());
        QCOMPARE(modern->gauge().value(), float(modern->gauge().scaleMin()));
        QVERIFY(!classic.lblMax()->text().isEmpty()); // the peak keeps what was read
    }

    void modernWithoutDrawing()
    {
        TestEnv env;
        DrawingSession::setStartFails(true);
        QWidget *w = ModernWideBandWindow::create(nullptr, nullptr);
        DrawingSession::setStartFails(false);
        QVERIFY(!w);
        QCOMPARE(env.messages->messages.back().text, QString("Error loading GDI+!"));
        QCOMPARE(env.messages->messages.back().icon, msgbox::Icon::Critical);
    }
};

QTEST_MAIN(WideBandTest)
#include "tst_wide_band.moc"

