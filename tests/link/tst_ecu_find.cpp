#include "app/LinkNotices.h"
#include "app/StartupSettings.h"
#include "app/ui/MainWindow.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "link/EcuLink.h"
#include "link/UnitIdScan.h"
#include "settings/ui/CommSettingsDialog.h"
#include "link/ui/UnitIdScanWindow.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/PictureFolder.h"
#include "support/PtyLine.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/LinkWaits.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Time runs `factor` times faster for the program's waits; a fast timer keeps
// the waits waking up to see it.
class FastClock {
public:
    explicit FastClock(double factor) : factor_(factor)
    {
        real_.start();
        tick::setSource([this] { return std::uint32_t(double(real_.nsecsElapsed()) * factor_ / 1e6); });
        keepAwake_.setTimerType(Qt::PreciseTimer);
        keepAwake_.start(1);
    }
    ~FastClock() { tick::setSource({}); }

private:
    double factor_;
    QElapsedTimer real_;
    QTimer keepAwake_;
};

// Units on a pseudo-terminal inside the test: each id in `ids` answers its
// wake-up FF FF <id> with 255 - id (after `noise`); every received byte is kept.
class PtyUnits : public QObject {
public:
    explicit PtyUnits(QSet<int> ids, QByteArray noise = {}, int portNumber = 1)
        : ids_(std::move(ids)), noise_(std::move(noise)), line_(portNumber)
    {
        if (!line_.ready())
            return;
        notifier_ = new QSocketNotifier(line_.farEnd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readLine(); });
    }
    ~PtyUnits() override { delete notifier_; }
    bool ready() const { return line_.ready(); }
    void silence() { ids_.clear(); }
    // Takes in what is on the line now, without waiting for the event loop to say so.
    void takeWaiting() { readLine(); }

    // The ids of the wake-up bursts received from byte `from` on.
    QList<int> bursts(qsizetype from = 0) const
    {
        QList<int> out;
        int ff = 0;
        for (qsizetype i = from; i < received.size(); ++i) {
            const int b = std::uint8_t(received[i]);
            if (b == 0xFF) {
                ++ff;
                continue;
            }
            if (ff >= 2)
                out << b;
            ff = 0;
        }
        return out;
    }

    QByteArray received;

private:
    void readLine()
    {
        char buffer[256];
        ssize_t n;
        while ((n = ::read(line_.farEnd(), buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                const int b = std::uint8_t(buffer[i]);
                received.append(char(b));
                if (b == 0xFF) {
                    ++ff_;
                    continue;
                }
                if (ff_ >= 2 && ids_.contains(b)) {
                    const QByteArray answer = noise_ + char(0xFF - b);
                    line_.reply(answer);
                }
                ff_ = 0;
            }
        }
    }

    QSet<int> ids_;
    QByteArray noise_;
    PtyLine line_;
    QSocketNotifier *notifier_ = nullptr;
    int ff_ = 0;
};

QList<int> idsDown(int first, int last)
{
    QList<int> out;
    for (int id = first; id >= last; --id)
        out << id;
    return out;
}

// The main window after start-up on a fixed port (no automatic search, no automatic connection).
struct Rig {
    Rig() { main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR)); }
    void reload()
    {
        startup::StatusPanels panels;
        startup::readPreferences(panels, main.preferences());
    }
    // The scan window as the communication settings dialog opens it.
    UnitIdScanWindow *scanWindow()
    {
        return new UnitIdScanWindow(main.link(), main, [this] { main.connectEngine(); }, &main);
    }
    MainWindow main;
};

void useFixedPort()
{
    startup::writeDefaults(QStringLiteral(TORVANE_BINARY_DIR));
    settings::write("Comms", "ComPortAuto", "0");
    settings::write("Comms", "ComPort", "1");
}

template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Runs `action` once, from the event loop, as soon as `when` holds.
class Trigger : public QObject {
public:
    Trigger(std::function<bool()> when, std::function<void()> action)
        : when_(std::move(when)), action_(std::move(action))
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (!done && when_()) {
                done = true;
                timer_.stop();
                action_();
            }
        });
        timer_.start(1);
    }
    bool done = false;

private:
    std::function<bool()> when_;
    std::function<void()> action_;
    QTimer timer_;
};

} // namespace

class EcuFindTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { UnitIdScan::setDefaultRange({}); }

    // Find ECU: the scanner opens over the dialog, scans with the stored port and
    // lists the engine at EF; the dialog keeps its unsaved edits.
    void findsEngine()
    {
        TestEnv env;
        useFixedPort();
        PtyUnits units({0xEF});
        QVERIFY(units.ready());
        FastClock clock(25);
        Rig rig;
        UnitIdScan::setDefaultRange({0xF2, 0xEC});
        auto *dialog = new CommSettingsDialog(&rig.main, &rig.main, &rig.main);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        child<QLineEdit>(dialog, "txtComPort")->setText("5"); // not saved
        child<QPushButton>(dialog, "btnECUfind")->click(); // the scan goes on from the event loop
        UnitIdScanWindow *finder = dialog->finder();
        QVERIFY(finder && finder->isVisible());
        QVERIFY(waitFor([&] { return !finder->scanning(); }));
        QCOMPARE(finder->parentWidget(), dialog);
        QCOMPARE(finder->windowTitle(), QString("Active ECU test"));
        QCOMPARE(child<QPlainTextEdit>(finder, "txtRegisters")->toPlainText(), QString("ECU id EF - active\n"));
        QCOMPARE(child<QLabel>(finder, "lblInfo")->text(), QString("- Completed !"));
        QVERIFY(child<QPushButton>(finder, "btnClose")->isEnabled());
        QVERIFY(!child<QPushButton>(finder, "btnCancel")->isEnabled());
        QCOMPARE(units.bursts(), idsDown(0xF2, 0xEC));
        QCOMPARE(rig.main.link().state(), UnitIdScan::kReadMode);
        QCOMPARE(rig.main.link().port().readThreshold(), 20);
        QCOMPARE(rig.main.link().port().portNumber(), 1);
        QCOMPARE(child<QLineEdit>(dialog, "txtComPort")->text(), QString("5"));
        QVERIFY(dialog->isVisible());
        QVERIFY(PictureFolder().save(finder->grab(), "ecufind"));
        dialog->close();
    }

    // Every unit that answers is listed once, highest id first, its id in hex without leading zeros.
    void unitsInOrder_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QByteArray>("noise");
        QTest::addColumn<QString>("list");
        QTest::newRow("engine and HICAS") << QList<int>{0xE4, 0xEF} << 0xF0 << 0xE0 << QByteArray()
                                          << "ECU id EF - active\nECU id E4 - active\n";
        QTest::newRow("answer after other bytes") << QList<int>{0xEF, 0xE4} << 0xF0 << 0xE0 << QByteArray("\x12\x34\x00", 3)
                                                  << "ECU id EF - active\nECU id E4 - active\n";
        QTest::newRow("A and 0") << QList<int>{0x0A, 0x00} << 0x0C << 0x00 << QByteArray()
                                 << "ECU id A - active\nECU id 0 - active\n";
        QTest::newRow("nobody") << QList<int>{} << 0xF0 << 0xE0 << QByteArray() << "";
    }
    void unitsInOrder()
    {
        QFETCH(QList<int>, ids);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QByteArray, noise);
        QFETCH(QString, list);
        TestEnv env;
        useFixedPort();
        PtyUnits units(QSet<int>(ids.begin(), ids.end()), noise);
        QVERIFY(units.ready());
        FastClock clock(25);
        Rig rig;
        UnitIdScan::setDefaultRange({std::uint8_t(first), std::uint8_t(last)});
        QPointer<UnitIdScanWindow> finder = rig.scanWindow();
        finder->show();
        finder->iniECUfind();
        QVERIFY(waitFor([&] { return !finder->scanning(); }));
        QCOMPARE(child<QPlainTextEdit>(finder, "txtRegisters")->toPlainText(), list);
        QCOMPARE(units.bursts(), idsDown(first, last));
        QVERIFY(env.messages->messages.empty());
        finder->close();
    }

    // The scan itself: the ids it tries in order, the activity bar once per id.
    void scanSteps()
    {
        TestEnv env;
        useFixedPort();
        PtyUnits units({0xE4});
        QVERIFY(units.ready());
        FastClock clock(25);
        EcuLink link;
        showLinkNotices(link);
        UnitIdScan::setDefaultRange({0xE6, 0xE2});
        const auto scan = std::make_shared<UnitIdScan>(link);
        QList<int> tried, found;
        int completed = 0, progress = 0;
        connect(scan.get(), &UnitIdScan::trying, this, [&](std::uint8_t id) { tried << id; });
        connect(scan.get(), &UnitIdScan::found, this, [&](std::uint8_t id) { found << id; });
        connect(scan.get(), &UnitIdScan::completed, this, [&] { ++completed; });
        connect(&link, &EcuLink::progressChanged, this, [&] { ++progress; });
        scan->run();
        QVERIFY(waitFor([&] { return !scan->running(); }));
        QCOMPARE(tried, idsDown(0xE6, 0xE2));
        QCOMPARE(found, QList<int>{0xE4});
        QCOMPARE(completed, 1);
        QCOMPARE(progress, 5);
        QVERIFY(!scan->running());
        QCOMPARE(units.received.size(), 15); // three bytes an id, nothing else
    }

    // The program's own range and waits: FE down to 00, three 300 ms waits an id.
    void wholeRange()
    {
        TestEnv env;
        useFixedPort();
        PtyUnits units({});
        QVERIFY(units.ready());
        FastClock clock(50);
        EcuLink link;
        showLinkNotices(link);
        const auto scan = std::make_shared<UnitIdScan>(link);
        int progress = 0;
        connect(&link, &EcuLink::progressChanged, this, [&] { ++progress; });
        const std::uint32_t start = tick::now();
        std::uint32_t end = start;
        connect(scan.get(), &UnitIdScan::completed, this, [&] { end = tick::now(); });
        // How far beyond its 900 ms per id the scan runs is a speed figure, reported here;
        // a busy machine stretches it, so only the lower bound is checked.
        scan->run();
        QVERIFY(waitFor([&] { return !scan->running(); }, 255 * 900 / 50));
        const double took = double(end - start);
        QVERIFY(waitFor([&] { return units.received.size() >= 765; }));
        QCOMPARE(units.bursts(), idsDown(0xFE, 0x00));
        QCOMPARE(units.received.size(), 765);
        QCOMPARE(progress, 255);
        qInfo("id scan of 255 ids: %.0f ms on the program's clock, %.2f x the 900 ms per id", took,
              took / (255 * 900.0));
        QVERIFY2(took >= 255 * 900.0, qPrintable(QString::number(took)));
    }

    // Cancel: the step in progress finishes, then the scan ends as completed.
    void cancel_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QString>("list");
        QTest::newRow("during the first burst") << 0xF0 << "";
        QTest::newRow("after the engine") << 0xEA << "ECU id EF - active\n";
        QTest::newRow("while the engine is tried") << 0xEF << "ECU id EF - active\n";
    }
    void cancel()
    {
        QFETCH(int, cancelAt);
        QFETCH(QString, list);
        TestEnv env;
        useFixedPort();
        PtyUnits units({0xEF});
        QVERIFY(units.ready());
        FastClock clock(25);
        Rig rig;
        UnitIdScan::setDefaultRange({0xF0, 0xE0});
        QPointer<UnitIdScanWindow> finder = rig.scanWindow();
        finder->show();
        auto *info = child<QLabel>(finder, "lblInfo");
        auto *cancelButton = child<QPushButton>(finder, "btnCancel");
        auto *closeButton = child<QPushButton>(finder, "btnClose");
        bool closeWasDisabled = false;
        Trigger press([&] { return info->text() == "- " + QString::number(cancelAt, 16).toUpper(); },
                      [&] {
                          closeWasDisabled = !closeButton->isEnabled();
                          cancelButton->click();
                      });
        finder->iniECUfind();
        QVERIFY(waitFor([&] { return !finder->scanning(); }));
        QVERIFY(press.done);
        QVERIFY(closeWasDisabled);
        QCOMPARE(units.bursts(), idsDown(0xF0, cancelAt)); // the step in progress, then nothing
        QCOMPARE(child<QPlainTextEdit>(finder, "txtRegisters")->toPlainText(), list);
        QCOMPARE(info->text(), QString("- Completed !"));
        QVERIFY(closeButton->isEnabled());
        QVERIFY(!cancelButton->isEnabled());
        QVERIFY(finder->isVisible());
        finder->close();
    }

    // Closing ends the scan at once and reconnects the engine: after the close the
    // line carries only the reconnect (stop, then FF FF EF), and the window is gone.
    void closing_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("midScan");
        QTest::newRow("close box mid-scan") << 0 << true;
        QTest::newRow("Esc mid-scan") << 1 << true;
        QTest::newRow("dialog closed mid-scan") << 2 << true;
        QTest::newRow("Close after the scan") << 3 << false;
        QTest::newRow("dialog closed after the scan") << 2 << false;
    }
    void closing()
    {
        QFETCH(int, how);
        QFETCH(bool, midScan);
        TestEnv env;
        useFixedPort();
        PtyUnits units({0xEF});
        QVERIFY(units.ready());
        FastClock clock(25);
        Rig rig;
        UnitIdScan::setDefaultRange({0xF2, 0xE0});
        QPointer<CommSettingsDialog> dialog = new CommSettingsDialog(&rig.main, &rig.main, &rig.main);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        QPointer<UnitIdScanWindow> finder;
        qsizetype atClose = -1;
        auto closeIt = [&] {
            finder = dialog->finder();
            units.takeWaiting(); // every byte sent before the close counts as before it
            atClose = units.received.size();
            units.silence(); // the reconnect's wake-up stays unanswered: the line shows all that follows
            switch (how) {
            case 0: finder->close(); break;
            case 1: QTest::keyClick(child<QPlainTextEdit>(finder, "txtRegisters"), Qt::Key_Escape); break;
            case 2: dialog->close(); break;
            case 3: child<QPushButton>(finder, "btnClose")->click(); break;
            }
        };
        std::unique_ptr<Trigger> trigger;
        if (midScan)
            trigger = std::make_unique<Trigger>(
                // From the burst for EA on, once its first byte is on the line (bytes may
                // arrive together: a later one also does).
                [&] { return units.received.size() >= 3 * (0xF2 - 0xEA) + 1; },
                closeIt);
        child<QPushButton>(dialog, "btnECUfind")->click();
        if (midScan) {
            QVERIFY(waitFor([&] { return trigger->done; }));
            QVERIFY2(atClose < 3 * (0xF2 - 0xE0 + 1), qPrintable(QString::number(atClose))); // the scan had more to send
        } else {
            QVERIFY(waitFor([&] { return !dialog->finder()->scanning(); }));
            closeIt();
        }
        QVERIFY(QTest::qWaitFor([&] { return finder.isNull(); }, testwait::limitMs())); // nothing survives the close
        // The wake-up is paced by real time, the scan by the program's fast clock.
        QVERIFY(waitFor([&] { return units.received.size() >= atClose + 3; }));
        testwait::pauseMs(3000); // a scan that went on would send its next bursts by now
        // The engine's wake-up: nothing of the scan, and no stop, since the scan's last burst
        // selected no unit.
        QCOMPARE(units.received.mid(atClose).toHex(' '), QByteArray("ff ff ef"));
        QCOMPARE(rig.main.link().state(), ConnectStates::kEngineWakeUp); // back in the connect states
        if (how == 2)
            QVERIFY(dialog.isNull() || !dialog->isVisible());
        else
            QVERIFY(dialog && dialog->isVisible());
        if (dialog)
            dialog->close();
    }

    // Find ECU first ends the exchange under way, on the event loop: the dialog closed (and gone)
    // meanwhile starts no scan, the stream's stop still ends the exchange, and the engine is
    // connected again.
    void dialogClosedBeforeTheScan()
    {
        TestEnv env;
        useFixedPort();
        PtyUnits units({0xEF});
        QVERIFY(units.ready());
        Rig rig;
        EcuLink &link = rig.main.link();
        QVERIFY(openPortNow(link));
        link.receiveStates().setStateKind({EcuLink::kStopped}, EcuLink::StateKind::Resting);
        link.exchange().handleBlock(QByteArray(1, char(0x2F))); // a unit answered on this line
        link.sendData(0xF0, EcuLink::kStopped, 10); // a stream nobody reads: its stop goes unanswered
        QPointer<CommSettingsDialog> dialog = new CommSettingsDialog(&rig.main, &rig.main, &rig.main);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        child<QPushButton>(dialog, "btnECUfind")->click();
        QVERIFY(link.handingOver());
        QVERIFY(!dialog->finder());
        dialog->close();
        // The engine is connected again, as the scanner's close does: its wake-up, no scan's burst.
        QVERIFY(waitFor([&] { return dialog.isNull() && units.bursts() == QList<int>{0xEF}; }, 4000));
        QVERIFY(rig.main.findChildren<UnitIdScanWindow *>().isEmpty());
        units.takeWaiting();
        QVERIFY(units.received.startsWith(char(0xF0)));
        const qsizetype wakeUp = units.received.indexOf(QByteArray::fromHex("FFFFEF"));
        QVERIFY(wakeUp > 1);
        QCOMPARE(units.received.mid(1, wakeUp - 1), QByteArray(wakeUp - 1, char(0x30))); // stops, then the wake-up
    }

    // No port: openPort says so, the window stays at the first id until closed; Cancel lets it end.
    void portMissing()
    {
        TestEnv env;
        useFixedPort();
        settings::write("Ports", "1", "/dev/no-such-port");
        FastClock clock(25);
        Rig rig;
        UnitIdScan::setDefaultRange({0xF0, 0xE0});
        QPointer<UnitIdScanWindow> finder = rig.scanWindow();
        finder->show();
        finder->iniECUfind();
        QCOMPARE(int(env.messages->messages.size()), 1);
        QVERIFY(env.messages->messages[0].text.startsWith("Could not open port 1 (/dev/no-such-port):\nThere is no such device."));
        QCOMPARE(child<QLabel>(finder, "lblInfo")->text(), QString("- F0"));
        QVERIFY(!child<QPushButton>(finder, "btnClose")->isEnabled());
        QVERIFY(child<QPushButton>(finder, "btnCancel")->isEnabled());
        QVERIFY(!finder->scanning());
        child<QPushButton>(finder, "btnCancel")->click();
        // No id was tried: nothing says the scan completed.
        QCOMPARE(child<QLabel>(finder, "lblInfo")->text(), QString("- Not started"));
        QVERIFY(child<QPushButton>(finder, "btnClose")->isEnabled());
        QVERIFY(!child<QPushButton>(finder, "btnCancel")->isEnabled());
        finder->close(); // the reconnect tries the port again
        QCOMPARE(int(env.messages->messages.size()), 2);
        QVERIFY(QTest::qWaitFor([&] { return finder.isNull(); }, testwait::limitMs()));
    }

    // A unit may still wait for a value (an earlier run's end stopped short): Find ECU asks for
    // the ignition cycle first. Cancel: no byte goes out, and the window says that no scan runs
    // and why, with only Close to press. OK: the scan runs as usual.
    void afterIgnitionQuestion_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }
    void afterIgnitionQuestion()
    {
        QFETCH(bool, confirmed);
        TestEnv env;
        useFixedPort();
        settings::write("Comms", "UnitMayAwaitValue", "1");
        env.messages->answer = confirmed ? msgbox::Answer::Ok : msgbox::Answer::Cancel;
        PtyUnits units({0xEF});
        QVERIFY(units.ready());
        FastClock clock(25);
        Rig rig;
        UnitIdScan::setDefaultRange({0xF0, 0xEC});
        QPointer<UnitIdScanWindow> finder = rig.scanWindow();
        finder->show();
        finder->iniECUfind();
        QVERIFY(waitFor([&] { return !finder->scanning(); }));
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, langText(texts::LinkIgnitionCycle));
        auto *info = child<QLabel>(finder, "lblInfo");
        auto *note = child<QLabel>(finder, "lblMsg");
        if (confirmed) {
            QCOMPARE(info->text(), QString("- Completed !"));
            QCOMPARE(child<QPlainTextEdit>(finder, "txtRegisters")->toPlainText(), QString("ECU id EF - active\n"));
            QCOMPARE(note->text(), langText(texts::EcuFindNote));
        } else {
            QCOMPARE(info->text(), QString("- Not started"));
            QCOMPARE(note->text(), langText(texts::EcuFindDeclined));
            QCOMPARE(units.received.size(), 0);
            QVERIFY(child<QPushButton>(finder, "btnClose")->isEnabled());
            QVERIFY(!child<QPushButton>(finder, "btnCancel")->isEnabled());
            QVERIFY(PictureFolder().save(finder->grab(), "ecufind-declined"));
        }
        QVERIFY(child<QPushButton>(finder, "btnClose")->isEnabled());
        finder->close();
        QVERIFY(QTest::qWaitFor([&] { return finder.isNull(); }, testwait::limitMs()));
    }

    // A short scan over a pseudo-terminal against the simulated units (engine EF, HICAS E4, air bag DC),
    // also on a line with stale tails and adapter batching.
    void simulatedUnits_data()
    {
        QTest::addColumn<bool>("realLine");
        QTest::newRow("plain line") << false;
        QTest::newRow("real line") << true;
    }
    void simulatedUnits()
    {
        QFETCH(bool, realLine);
        TestEnv env;
        useFixedPort();
        SimUnits sim(realLine ? SimLine::real() : SimLine(), {});
        QVERIFY(sim.ready());
        // On the program's real clock: the units are another process, and on a busy machine
        // a sped-up clock would end a 300 ms wait before they are even scheduled.
        Rig rig;
        UnitIdScan::setDefaultRange({0xF1, 0xD9});
        QPointer<UnitIdScanWindow> finder = rig.scanWindow();
        finder->show();
        finder->iniECUfind();
        QVERIFY(waitFor([&] { return !finder->scanning(); }, (0xF1 - 0xD9 + 1) * 900));
        QCOMPARE(child<QPlainTextEdit>(finder, "txtRegisters")->toPlainText(),
                 QString("ECU id EF - active\nECU id E4 - active\nECU id DC - active\n"));
        QCOMPARE(child<QLabel>(finder, "lblInfo")->text(), QString("- Completed !"));
        QVERIFY(PictureFolder().save(finder->grab(), "ecufind-sim"));
        finder->close();
    }

    // While the id scan owns the link the unit functions are off; closing the scanner
    // reconnects the engine and brings them back.
    void unitFunctionsOffDuringScan()
    {
        TestEnv env;
        useFixedPort();
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        rig.main.connectEngine();
        QVERIFY(waitFor([&] { return rig.main.ecuNo() == "3F010"; }, 8000));
        QVERIFY(rig.main.buttonEnabled(Button::DataDisplay));

        const QList<Button> functions{Button::DataDisplay, Button::DataLogging, Button::SelfDiag, Button::SpeedTrial,
                                      Button::DashBoard,   Button::ActiveTest,  Button::RomData,  Button::AddressWatch,
                                      Button::MapTrace,    Button::Trip,        Button::SelfDiagHICAS,
                                      Button::DataDisplayHICAS, Button::SelfDiagAirBag, Button::DiscNoAirBag,
                                      Button::ConnectEngine, Button::ConnectHICAS, Button::ConnectAirBag};
        QPointer<UnitIdScanWindow> finder = rig.scanWindow();
        QStringList enabledDuringScan;
        bool looked = false;
        Trigger look([&] { return finder && finder->scanning(); },
                     [&] {
                         looked = true;
                         for (Button b : functions)
                             if (rig.main.buttonEnabled(b))
                                 enabledDuringScan << QString::number(int(b));
                     });
        UnitIdScan::setDefaultRange({0xF1, 0xEE});
        finder->show();
        finder->iniECUfind();
        QVERIFY(waitFor([&] { return !finder->scanning(); }, (0xF1 - 0xEE + 1) * 900));
        QVERIFY(looked);
        QCOMPARE(enabledDuringScan, QStringList());
        QCOMPARE(child<QPlainTextEdit>(finder, "txtRegisters")->toPlainText(), QString("ECU id EF - active\n"));
        QVERIFY(rig.main.buttonEnabled(Button::ConnectEngine) && rig.main.buttonEnabled(Button::ConnectAirBag));
        finder->close(); // reconnects the engine
        QVERIFY(waitFor([&] { return rig.main.ecuNo() == "3F010"; }, 8000));
        QVERIFY(rig.main.buttonEnabled(Button::DataDisplay));
    }

    // Find ECU and Connect both pressed while the stream's stop is still awaited: once the
    // exchange has ended, Connect alone takes the link; no burst of the scan reaches the unit
    // it wakes, nor goes out between its wake-up bytes. The scan follows once Connect has ended.
    void connectWhileFindEcuWaits_data()
    {
        QTest::addColumn<bool>("connectFirst");
        QTest::newRow("Find ECU, then Connect") << false;
        QTest::newRow("Connect, then Find ECU") << true;
    }
    void connectWhileFindEcuWaits()
    {
        QFETCH(bool, connectFirst);
        TestEnv env;
        useFixedPort();
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        rig.main.connectEngine();
        QVERIFY(waitFor([&] { return rig.main.ecuNo() == "3F010"; }, 8000));
        QPointer<CommSettingsDialog> dialog = new CommSettingsDialog(&rig.main, &rig.main, &rig.main);
        dialog->show();
        UnitIdScan::setDefaultRange({0xF0, 0xF0});
        QVERIFY(sim.command("silent on")); // the stop goes unanswered for a while
        if (connectFirst)
            rig.main.connectEngine();
        child<QPushButton>(dialog, "btnECUfind")->click();
        if (!connectFirst)
            rig.main.connectEngine();
        QVERIFY(rig.main.link().handingOver());
        QVERIFY(sim.command("silent off"));
        QString shownAtScan;
        Trigger atScan([&] { return dialog->finder() && dialog->finder()->scanning(); },
                       [&] { shownAtScan = rig.main.ecuNo(); });
        QVERIFY(waitFor([&] { return dialog->finder() && !dialog->finder()->scanning(); }, 15000));
        UnitIdScan::setDefaultRange({});
        QCOMPARE(shownAtScan, QString("3F010"));
        const QByteArray received = SimUnits::received(trace);
        const QByteArray wakeUp = QByteArray::fromHex("FFFFEF");
        const qsizetype connectWakeUp = received.lastIndexOf(wakeUp);
        QVERIFY2(connectWakeUp > received.indexOf(wakeUp), received.toHex(' ').constData());
        QVERIFY2(received.indexOf(QByteArray::fromHex("FFFFF0")) > connectWakeUp, received.toHex(' ').constData());
    }

    // Find ECU pressed at any moment of Connect (its wake-up, its probe, its identification):
    // the button says that the scan waits, Connect ends as it would have, then the scan runs
    // and finds the unit; the link is never left owned by nobody.
    void findEcuDuringConnect_data()
    {
        QTest::addColumn<bool>("hicas");
        QTest::addColumn<int>("afterMs");
        for (int ms : {0, 400, 900})
            QTest::addRow("engine, %d ms", ms) << false << ms;
        for (int ms : {0, 200})
            QTest::addRow("HICAS, %d ms", ms) << true << ms;
    }
    void findEcuDuringConnect()
    {
        QFETCH(bool, hicas);
        QFETCH(int, afterMs);
        TestEnv env;
        useFixedPort();
        SimUnits sim({"--ecu-part", "3F010", "--hicas-part", "AB123", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        const std::uint8_t id = hicas ? 0xE4 : 0xEF;
        UnitIdScan::setDefaultRange({id, id});
        QPointer<CommSettingsDialog> dialog = new CommSettingsDialog(&rig.main, &rig.main, &rig.main);
        dialog->show();
        QPushButton *find = child<QPushButton>(dialog, "btnECUfind");
        QString shownAtScan;
        Trigger atScan([&] { return dialog->finder() && dialog->finder()->scanning(); },
                       [&] { shownAtScan = hicas ? rig.main.ecuNoHICAS() : rig.main.ecuNo(); });
        if (hicas)
            rig.main.connectHicas();
        else
            rig.main.connectEngine();
        testwait::pauseMs(afterMs);
        const bool connectRan = rig.main.link().connectUnderWay();
        find->click();
        if (connectRan) {
            QVERIFY(dialog->waitingForConnect());
            QCOMPARE(find->text(), langText(texts::CommsFindEcuAfterConnect));
            QVERIFY(!find->isEnabled());
        }
        QVERIFY(waitFor([&] { return dialog->finder() && !dialog->finder()->scanning(); }, 15000));
        QCOMPARE(shownAtScan, QString(hicas ? "AB123" : "3F010")); // Connect had ended as it would have
        QCOMPARE(child<QPlainTextEdit>(dialog->finder(), "txtRegisters")->toPlainText(),
                 QString(hicas ? "ECU id E4 - active\n" : "ECU id EF - active\n"));
        QCOMPARE(find->text(), langText(texts::CommsFindEcu));
        QVERIFY(find->isEnabled());
        QVERIFY(!rig.main.link().connectUnderWay());
        dialog->finder()->close(); // reconnects the engine
        QVERIFY(waitFor([&] { return rig.main.ecuNo() == "3F010" && !rig.main.link().handingOver(); }, 8000));
        UnitIdScan::setDefaultRange({});
    }

    // The dialog closed while Find ECU waits for the exchange's end: no scan comes, and the
    // engine is connected again, as the scanner's close does; the main window is not left with
    // a part number over a closed port.
    void dialogClosedWhileFindEcuWaits()
    {
        TestEnv env;
        useFixedPort();
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        rig.main.connectEngine();
        QVERIFY(waitFor([&] { return rig.main.ecuNo() == "3F010"; }, 8000));
        QPointer<CommSettingsDialog> dialog = new CommSettingsDialog(&rig.main, &rig.main, &rig.main);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        UnitIdScan::setDefaultRange({0xF0, 0xF0});
        QVERIFY(sim.command("silent on")); // the stop goes unanswered for a while
        child<QPushButton>(dialog, "btnECUfind")->click();
        QVERIFY(rig.main.link().handingOver());
        dialog->close();
        QVERIFY(sim.command("silent off"));
        QVERIFY(waitFor([&] { return dialog.isNull() && rig.main.link().port().isOpen() && rig.main.ecuNo() == "3F010"
                                     && !rig.main.link().handingOver(); }, 10000));
        UnitIdScan::setDefaultRange({});
        QVERIFY(rig.main.buttonEnabled(Button::DataDisplay));
        const QByteArray received = SimUnits::received(trace);
        QVERIFY2(!received.contains(QByteArray::fromHex("FFFFF0")), received.toHex(' ').constData());
    }
};

QTEST_MAIN(EcuFindTest)
#include "tst_ecu_find.moc"
