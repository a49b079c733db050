#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "lang/Texts.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "platform/SettingsStore.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "tools/ui/ActiveTestWindow.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/EngineCodesWindow.h"
#include "units/ui/UnitCodesWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <optional>

// A unit that leaves an awaited answer out: after 2 s the user is told, where he looks,
// that the unit does not answer; the chain keeps waiting, and Stop, closing the window
// or Connect ends the wait cleanly.
namespace {

const QString kMainText = "No answer from the unit. Still waiting for it: Connect ends the wait and says whether the "
                          "ignition must be switched off and on.";
const QString kWindowText = "No answer from the unit. Still waiting for it: Stop, closing the window or Connect ends "
                            "the wait and says whether the ignition must be switched off and on.";

struct Program {
    Program()
    {
        settings::write("Comms", "ComPortAuto", "0");
        registerFeatureWindows();
        main.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
        main.show();
    }
    QString status() const { return main.statusBar()->currentMessage(); }
    MainWindow main;
};

enum Unit { Engine, Hicas, AirBag };

// The text where a window tells of the unit's silence; none where the status bar alone tells.
std::optional<QString> windowText(QWidget *w)
{
    if (auto *codes = qobject_cast<EngineCodesWindow *>(w))
        return codes->faultText();
    if (auto *codes = qobject_cast<UnitCodesWindow *>(w))
        return codes->faultText();
    // The other function windows: across the top (the main window's status bar may lie under them).
    if (qobject_cast<ActiveTestWindow *>(w) || qobject_cast<AddressWatchWindow *>(w))
        return stallnotice::shown(w);
    return std::nullopt;
}

} // namespace

class UnansweredTest : public QObject {
    Q_OBJECT
private slots:
    void overdueAnswer_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("function"); // what starts the chain
        QTest::addColumn<int>("dropped");      // the byte whose answers never come
        QTest::addColumn<QString>("window");   // the window that waits, or none
        QTest::addColumn<QString>("end");      // "close", "stop" or "connect"
        QTest::newRow("connect") << int(Engine) << "connect" << 0xEF << "" << "connect";
        QTest::newRow("probe") << int(Engine) << "connect" << 0x5A << "" << "connect";
        QTest::newRow("display start") << int(Engine) << "display" << 0x5A << "ClassicDataDisplay" << "close";
        QTest::newRow("engine codes") << int(Engine) << "codes" << 0xD1 << "EngineCodesWindow" << "close";
        QTest::newRow("engine clear") << int(Engine) << "clear" << 0xC1 << "EngineCodesWindow" << "close";
        QTest::newRow("address watch") << int(Engine) << "watch" << 0xC9 << "AddressWatchWindow" << "stop";
        QTest::newRow("active test") << int(Engine) << "test" << 0x0A << "ActiveTestWindow" << "close";
        QTest::newRow("HICAS codes") << int(Hicas) << "codes" << 0xD1 << "HicasCodesWindow" << "close";
        QTest::newRow("air-bag codes") << int(AirBag) << "codes" << 0xD1 << "AirBagCodesWindow" << "close";
        QTest::newRow("air-bag codes, Connect") << int(AirBag) << "codes" << 0xD1 << "AirBagCodesWindow" << "connect";
    }
    void overdueAnswer()
    {
        QFETCH(int, unit);
        QFETCH(QString, function);
        QFETCH(int, dropped);
        QFETCH(QString, window);
        QFETCH(QString, end);
        TestEnv env;
        settings::write("AdrWatch", "Address1", "0012");
        settings::write("AdrWatch", "Address2", "1234");
        settings::write("AdrWatch", "Address3", "00FF");
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--adjust", "80-8F", "--hicas-part", "4N100",
                      "--codes-hicas", "00 06", "--codes-airbag", "41"});
        QVERIFY(sim.ready());
        Program p;
        const Button connectButton = unit == Engine ? Button::ConnectEngine
                                     : unit == Hicas ? Button::ConnectHICAS
                                                     : Button::ConnectAirBag;
        const Button group = unit == Engine ? Button::SelfDiag
                             : unit == Hicas ? Button::SelfDiagHICAS
                                             : Button::SelfDiagAirBag;
        auto connectUnit = [&] { p.main.controls().button(connectButton)->click(); };

        if (function == "connect") {
            QVERIFY(sim.dropAnswerTo(quint8(dropped)));
            connectUnit();
        } else {
            connectUnit();
            QVERIFY(waitFor([&] { return p.main.buttonEnabled(group); }, 8000));
            if (function == "clear" || function == "watch" || function == "test") {
                const Button b = function == "clear" ? Button::SelfDiag
                                 : function == "watch" ? Button::AddressWatch
                                                       : Button::ActiveTest;
                p.main.controls().button(b)->click();
                QVERIFY(waitFor([&] { return feature::find(window) != nullptr; }, 5000));
                if (function == "clear") {
                    auto *codes = qobject_cast<EngineCodesWindow *>(feature::find(window));
                    QVERIFY(waitFor([&] { return codes->btnReset()->isEnabled(); }, 5000));
                }
            }
            QVERIFY(sim.dropAnswerTo(quint8(dropped)));
            if (function == "display")
                p.main.controls().button(Button::DataDisplay)->click();
            else if (function == "codes")
                p.main.controls().button(group)->click();
            else if (function == "clear")
                qobject_cast<EngineCodesWindow *>(feature::find(window))->btnReset()->click();
            else if (function == "watch")
                qobject_cast<AddressWatchWindow *>(feature::find(window))->start();
            else if (function == "test")
                qobject_cast<ActiveTestWindow *>(feature::find(window))->startButton(6)->click();
        }

        if (function == "connect") {
            // Connect ends by itself and says what happened: no unit answered its wake-up, or
            // the unit stopped answering (it was left at rest).
            QVERIFY(waitFor([&] { return !env.messages->messages.empty() && !p.main.link().connectUnderWay(); }, 8000));
            const QString told = env.messages->messages.front().text;
            QVERIFY2(told.startsWith(langText(dropped == 0xEF ? texts::ScanNoUnitAnswered : texts::ConnectUnitStopped)),
                     qPrintable(told));
            env.messages->messages.clear();
        } else {
            // Told after 2 s, where the user looks; the wait goes on.
            QVERIFY2(waitFor([&] { return p.status() == kMainText; }, 8000), qPrintable(p.status()));
            // A test shown running may not run: the active test says so.
            const QString expected = function == "test" ? langText(texts::ActTestNoAnswer) : kWindowText;
            if (const auto shown = windowText(feature::find(window)))
                QVERIFY2(shown->contains(expected), qPrintable(*shown));
        }
        QVERIFY(p.main.buttonEnabled(connectButton));

        // Ending the wait leaves the unit usable again and the notice gone.
        if (end == "connect") {
            QVERIFY(sim.answersNormal());
            connectUnit();
        } else if (end == "stop") {
            qobject_cast<AddressWatchWindow *>(feature::find(window))->stop();
            QVERIFY2(waitFor([&] { return p.status().isEmpty(); }, 8000), qPrintable(p.status()));
            QVERIFY(sim.answersNormal());
            feature::find(window)->close();
        } else {
            feature::find(window)->close();
            QVERIFY(sim.answersNormal());
        }
        QVERIFY2(waitFor([&] { return p.main.buttonEnabled(group) && p.status().isEmpty(); }, 10000),
                 qPrintable(p.status()));
        if (unit == Engine)
            QVERIFY(waitFor([&] { return p.main.ecuNo() == "3F010"; }, 8000));
        QVERIFY(env.messages->messages.empty());
    }
};

QTEST_MAIN(UnansweredTest)
#include "tst_unanswered.moc"
