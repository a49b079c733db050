/*
 * Runs engine::start against a closed port and checks what it leaves behind: the request list on
 * the link's chain, the receive state, the view's ECU label and the recorded messages. A test
 * first prepares the shared catalogue and register bits through supportedEngine, then bends a
 * setting, a flag or the frame length, and finally starts a function. Success shows as an exact
 * register list plus an entry state, refusal as a false return.
 */
#include "params/GaugeSelections.h"
#include "app/LinkNotices.h"
#include "app/EngineFunctions.h"
#include "link/EcuLink.h"
#include "app/StartupSettings.h"
#include "params/SharedData.h"
#include "display/LiveDataStates.h"
#include "driving/DrivingStates.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "support/FakeView.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QTest>

namespace {

const QString kDisplayMessage = "You are attempting to monitor parameters that are no supported by the ECM. "
                                "Please go to Settings -> Data Display ECM and assign parameter to every gauge.";

// Defaults, a petrol build, and every entry and switch register supported.
void supportedEngine(GaugeSelections &sel)
{
    // The defaults must be stored before the preferences are read, and the catalogue built before
    // its entries are marked supported.
    startup::writeDefaults("/opt");
    startup::StatusPanels panels;
    UserPreferences prefs;
    QVERIFY(startup::readPreferences(panels, prefs));
    buildEngineCatalogue(prefs, sel);
    for (GaugeInfo &g : shared().catalogue())
        g.setIsValid(true);
    for (RegInfo &r : shared().registerBits())
        r.isValid = true;
}

// Takes ints so that hex literals can be listed directly; the cast keeps the low eight bits, so
// 0x121 would become 0x21. The call's parentheses also keep the commas from splitting QCOMPARE's
// arguments.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(std::uint8_t(b));
    return out;
}

} // namespace

// The catalogue and register bits come from shared(), not from a test's own locals. Each test
// therefore calls supportedEngine, which sets every flag again after another test has cleared one.
class EngineFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    void dataDisplayStarts()
    {
        TestEnv env;
        FakeView view;
        GaugeSelections &sel = view.selections;
        supportedEngine(sel);
        EcuLink link;
        showLinkNotices(link);
        view.ecu = "3F010";
        QVERIFY(engine::start(engine::Function::DataDisplay, link, view));
        // Order counts in this comparison. The lead 0x00, 0x01, 0x0B also opens the dashboard
        // lists below, but here no register is repeated.
        QCOMPARE(link.chain().requestList(), bytes({0x00, 0x01, 0x0B, 0x08, 0x0C, 0x16, 0x14, 0x15, 0x1A, 0x0D, 0x04, 0x05,
                                          0x09, 0x17, 0x13, 0x1E, 0x1F, 0x21}));
        QCOMPARE(view.ecu, kNoPartNumber);
        QCOMPARE(link.state(), LiveDataStates::kDisplayEntry); // set even though the port is closed
        QVERIFY(env.messages->messages.empty());
    }

    // A stored cell that names no entry takes its default, and is told: the display starts
    // with the default selection instead of being refused.
    void cellBeyondTheCatalogueTakesItsDefault_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("cell beyond the catalogue") << "200";
        QTest::newRow("cell 42") << "42";
    }
    void cellBeyondTheCatalogueTakesItsDefault()
    {
        QFETCH(QString, value);
        TestEnv env;
        // Stored before supportedEngine runs, so its writeDefaults has to leave an existing value
        // alone: the notice expected below quotes this very value.
        settings::write("Setup", "Gauge3", value);
        FakeView view;
        GaugeSelections &sel = view.selections;
        supportedEngine(sel);
        EcuLink link;
        showLinkNotices(link);
        view.ecu = "3F010";
        QVERIFY(engine::start(engine::Function::DataDisplay, link, view));
        QCOMPARE(link.chain().requestList(), bytes({0x00, 0x01, 0x0B, 0x08, 0x0C, 0x16, 0x14, 0x15, 0x1A, 0x0D, 0x04, 0x05,
                                          0x09, 0x17, 0x13, 0x1E, 0x1F, 0x21}));
        // The notice may arrive after start has returned, so wait for it before element 0 is read.
        QVERIFY(waitFor([&] { return !env.messages->messages.empty(); }));
        QVERIFY(env.messages->messages[0].text.contains("Setup\\Gauge3 = \"" + value + "\""));
    }

    // Each case must be refused with the selection message, nothing sent and the label kept.
    void dataDisplayRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // In both int columns -1 changes nothing, and an index from 0 up clears that one flag. A
        // single unanswered bit is enough for a refusal.
        QTest::addColumn<int>("unsupportedEntry");
        QTest::addColumn<int>("unansweredBit");
        QTest::newRow("unsupported entry") << "" << "" << 7 << -1;
        QTest::newRow("switch register 0x1E not answered") << "" << "" << -1 << 5;
        QTest::newRow("switch register 0x21 not answered") << "" << "" << -1 << 12;
    }
    void dataDisplayRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, unsupportedEntry);
        QFETCH(int, unansweredBit);
        TestEnv env;
        FakeView view;
        GaugeSelections &sel = view.selections;
        supportedEngine(sel);
        if (!key.isEmpty()) {
            settings::write("Setup", key, value);
            buildEngineCatalogue(UserPreferences::defaults(), sel);
        }
        // Flags are cleared only after supportedEngine, which would set them back to true.
        if (unsupportedEntry >= 0)
            shared().catalogue()[std::size_t(unsupportedEntry)].setIsValid(false);
        if (unansweredBit >= 0)
            shared().registerBits()[std::size_t(unansweredBit)].isValid = false;
        EcuLink link;
        showLinkNotices(link);
        view.ecu = "3F010";
        // Data logging is refused with the Data Display message.
        QVERIFY(!engine::start(engine::Function::DataLogging, link, view));
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, kDisplayMessage);
        QCOMPARE(env.messages->messages[0].title, QString("Error!!!"));
        QCOMPARE(view.ecu, QString("3F010"));
        // Still the default state: a refused start must not set the entry state that a successful
        // one does.
        QCOMPARE(link.state(), ReceiveState());
    }

    // A selection whose frame length came out 0 (a failed build) must not start with an old list.
    void emptyListRefused()
    {
        TestEnv env;
        FakeView view;
        GaugeSelections &sel = view.selections;
        supportedEngine(sel);
        sel.setFrameLength(0);
        EcuLink link;
        showLinkNotices(link);
        // A leftover byte, so that the empty list below proves start cleared it.
        link.chain().requestList() = {0x55};
        QVERIFY(!engine::start(engine::Function::DataDisplay, link, view));
        QVERIFY(link.chain().requestList().empty());
    }

    // The steps build on each other: one link serves all four starts, and entry 20 stays
    // unsupported through the trip start.
    void dashboardAndTripLists()
    {
        TestEnv env;
        FakeView view;
        GaugeSelections &sel = view.selections;
        supportedEngine(sel);
        settings::write("Dashboard", "Gauge0", "0");  // RPM, two registers
        settings::write("Dashboard", "Gauge1", "12"); // injector, two registers
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        EcuLink link;
        showLinkNotices(link);
        QVERIFY(engine::start(engine::Function::DashBoard, link, view));
        // After the lead 0x00, 0x01, 0x0B come gauge 0 (0x00, 0x01) and gauge 1 (0x14, 0x15), so
        // RPM is requested twice.
        QCOMPARE(link.chain().requestList(), bytes({0x00, 0x01, 0x0B, 0x00, 0x01, 0x14, 0x15}));
        QCOMPARE(link.state(), LiveDataStates::kDashEntry);

        settings::write("Dashboard", "Gauge1", "20"); // computed: no register
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        QVERIFY(engine::start(engine::Function::DashBoard, link, view));
        QCOMPARE(link.chain().requestList(), bytes({0x00, 0x01, 0x0B, 0x00, 0x01}));

        // No rebuild follows: start looks at the flag itself, and a computed entry must be
        // supported although it adds no register.
        shared().catalogue()[20].setIsValid(false);
        QVERIFY(!engine::start(engine::Function::DashBoard, link, view));
        // The last 60 characters begin inside "Settings", so they still include "Dashboard ECM",
        // which tells this message from the Data Display one.
        QCOMPARE(env.messages->messages.back().text.right(60),
                 QString("Please go to Settings -> Dashboard ECM and assign parameter to every gauge.").right(60));

        // The trip list doesn't depend on the dashboard selection, so it starts despite the
        // unsupported entry 20.
        QVERIFY(engine::start(engine::Function::Trip, link, view));
        QCOMPARE(link.chain().requestList(), bytes({0x00, 0x01, 0x14, 0x15, 0x0B}));
        QCOMPARE(link.state(), DrivingStates::kTripEntry);
    }
};

// No GUI application is created; FakeView takes the place of a real window.
QTEST_GUILESS_MAIN(EngineFunctionsTest)
#include "tst_engine_functions.moc"
