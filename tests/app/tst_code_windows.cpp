// The three fault-code windows (engine, HICAS, air bag current and past) against
// the simulated units on a noisy real line (stale tails, adapter batching,
// garbage between frames): each case
// is read 20 times, and every listing the window shows must be exactly the
// codes the unit reported, whatever the frame's length or the codes' bytes.
#include "app/EngineFunctions.h"
#include "app/StartupSettings.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "support/LinkRig.h"
#include "support/TestShard.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/UnitWindowsByName.h"
#include "support/WindowsByName.h"
#include "tools/SelfDiagStates.h"
#include "tools/ui/EngineCodesWindow.h"
#include "units/HicasAirBagChains.h"
#include "units/UnitFunctions.h"
#include "units/ui/AirBagCodesWindow.h"
#include "units/ui/AirBagPastCodesWindow.h"
#include "units/ui/HicasCodesWindow.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// The values serve as indexes into Rig::names(), so both must keep the same order.
enum class Window { Engine, Hicas, AirBag, AirBagPast };

// Each reading after the first starts the code chain again on the same connection.
constexpr int kReadings = 20;
// Blocks watched after the right list first shows, for a phantom list to turn up in.
constexpr int kWatchedBlocks = 6;

// Every line ends in CR LF, the last one too, but an empty list gives empty text and not a lone
// line end.
QString lines(const QStringList &l) { return l.isEmpty() ? QString() : l.join("\r\n") + "\r\n"; }
QString engineLine(const QString &text, int starts)
{
    return text + QStringLiteral(" >Car started %1 times with this fault\r\n").arg(starts);
}

// A link with the engine's and the units' chains on it, and the fault-code windows registered by
// name. The chains look their windows up through the rig's host, and the units' reconnects go to
// the rig's own connect object.
struct Rig : LinkRig {
    SelfDiagStates diag{link, view, host.window<SelfDiagView>(SelfDiagStates::kWindow)};
    UnitFunctions units{link, link, view, unitWindowsByName([this](const QString &n, bool show) { return host.lookup(n, show); }), [this] { connect.connectHicas(); },
                        [this] { connect.connectAirBag(); }};
    Rig()
    {
        using C = HicasAirBagChains;
        // The factories hold this rig's address and hand its link and units to the windows, so
        // they may be called only while the rig lives. Each test row builds a new rig and
        // registers them again.
        feature::registerWindow(SelfDiagStates::kWindow, [this](QWidget *o) { return new EngineCodesWindow(o, &link, view.prefs); });
        feature::registerWindow(C::kHicasCodesWindow, [this](QWidget *o) { return new HicasCodesWindow(o, &units); });
        feature::registerWindow(C::kAirBagCodesWindow, [this](QWidget *o) { return new AirBagCodesWindow(o, &units); });
        feature::registerWindow(C::kAirBagPastCodesWindow,
                                [this](QWidget *o) { return new AirBagPastCodesWindow(o, &units); });
    }
    // The body runs before the members are destroyed, so the windows go while the link and units
    // they use still exist. A name whose window was not opened yields null, which delete accepts.
    ~Rig()
    {
        for (const QString &name : names())
            delete feature::find(name);
    }
    static QStringList names()
    {
        return {SelfDiagStates::kWindow, HicasAirBagChains::kHicasCodesWindow, HicasAirBagChains::kAirBagCodesWindow,
                HicasAirBagChains::kAirBagPastCodesWindow};
    }
};

// Window::AirBag has the value 2 and so picks the third name.
QString windowName(Window w) { return Rig::names().at(int(w)); }

// The list as the window wrote it (lines ending in CR LF).
QString faultText(QObject *w)
{
    // The text is reached through two unrelated casts: first the engine window, then the base
    // class of the unit windows. Any other object gives an empty string, which cannot match an
    // expected list.
    if (auto *e = qobject_cast<EngineCodesWindow *>(w))
        return e->faultText();
    if (auto *u = qobject_cast<UnitCodesWindow *>(w))
        return u->faultText();
    return {};
}

QPlainTextEdit *textBox(QObject *w)
{
    if (auto *e = qobject_cast<EngineCodesWindow *>(w))
        return e->txtFaults();
    if (auto *u = qobject_cast<UnitCodesWindow *>(w))
        return u->txtFaults();
    return nullptr;
}

} // namespace

// Lets Window be the type of a test data column. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Window)

class CodeWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the window to open, the codes the simulated unit reports and the exact text
    // expected. In the code arguments "41*13" stands for thirteen times 41.
    void listsExactlyTheReportedCodes_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("listed");

        // The expected texts are written out here and not taken from the lookup functions, so a
        // changed table entry makes a row fail.
        const QString l41 = "Driver Pre-tensioner (open/vb-short)";
        const QString l42 = "Driver Pre-tensioner (gnd-short)";
        const QString unknownFF = "Code FF: No description";
        // The one air-bag case in which "none" is the right answer: the unit counts no codes.
        QTest::newRow("air bag, 0 codes") << Window::AirBag << QStringList{"--codes-airbag", ""}
                                          << lines({"No DTC is detected"});
        // The only code has the same value as the byte that starts a header, and must still be
        // listed.
        QTest::newRow("air bag, 1 code FF") << Window::AirBag << QStringList{"--codes-airbag", "FF"}
                                            << lines({unknownFF});
        // FF 08 inside a frame of 8 codes reads like its own header.
        QTest::newRow("air bag, 8 codes with FF 08 and 00")
            << Window::AirBag << QStringList{"--codes-airbag", "41 FF 08 00 FF 42 10 B5"}
            << lines({l41, unknownFF, "Code 08: No description", "Code 00: No description", unknownFF, l42,
                      "Code 10: No description", "Pass A/B deact sw (indicator)"});
        QStringList l28 = QStringList(13, l41) << unknownFF << "Code 00: No description";
        // 13 + 1 + 1 + 13 makes the 28 codes. The two different halves would show a list that was
        // shifted or put together in the wrong order.
        l28 << QStringList(13, l42);
        QTest::newRow("air bag, 28 codes") << Window::AirBag << QStringList{"--codes-airbag", "41*13 FF 00 42*13"}
                                           << lines(l28);
        // Every code of the frame, beyond the 50th too.
        QStringList l51 = QStringList(25, l41) << unknownFF;
        // 25 + 1 + 25 = 51 codes, with the FF as the 26th.
        l51 << QStringList(25, l42);
        QTest::newRow("air bag, 51 codes") << Window::AirBag << QStringList{"--codes-airbag", "41*25 FF 42*25"}
                                           << lines(l51);
        QStringList l255 = QStringList(127, l41) << unknownFF << "Code 00: No description";
        // 127 + 1 + 1 + 126 = 255, the largest count one byte can hold.
        l255 << QStringList(126, l42);
        QTest::newRow("air bag, 255 codes") << Window::AirBag << QStringList{"--codes-airbag", "41*127 FF 00 42*126"}
                                            << lines(l255);
        // An inner FF 00 is two codes, not an empty frame.
        QTest::newRow("air bag, FF 00 among 6 codes") << Window::AirBag << QStringList{"--codes-airbag", "41 FF 00 FF 00 42"}
                                                      << lines({l41, unknownFF, "Code 00: No description", unknownFF,
                                                                "Code 00: No description", l42});
        // A leading 00 is a code like the others here, not an end or an empty place.
        QTest::newRow("air bag past, 00 FF 41")
            << Window::AirBagPast << QStringList{"--codes-airbag-past", "00 FF 41"}
            << lines({"Code 00: No description", unknownFF, l41});

        // HICAS pairs: the second byte of each is the code. FF 32 reads like a header of 50.
        QStringList pairs25;
        QStringList hicas25;
        // Even k gives code 21 and odd k code 5. With the pair added after the loop there are 25
        // pairs, or 50 data bytes; 50 is 0x32, so the pair FF 32 looks exactly like this frame's
        // own header.
        for (int k = 0; k < 24; ++k) {
            pairs25 << (k % 2 ? "00 05" : "00 21");
            hicas25 << (k % 2 ? "Code 5: Vehicle speed signal" : "Code 21: Vehicle speed signal");
        }
        pairs25 << "FF 32";
        // Only the 32 is listed, since FF is the first byte of its pair.
        hicas25 << "Code 32: (A/T) inhibitor switch, (M/T) neutral switch";
        QTest::newRow("HICAS, 25 pairs") << Window::Hicas << QStringList{"--codes-hicas", pairs25.join(' ')}
                                         << lines(hicas25);
        // One pair more makes the count 52, so FF 32 no longer matches it. The added 1A has no
        // text and is listed by its number.
        QTest::newRow("HICAS, 26 pairs") << Window::Hicas
                                         << QStringList{"--codes-hicas", pairs25.join(' ') + " 00 1A"}
                                         << lines(hicas25 + QStringList{"Code 1A: No description"});
        // Code 54 means "No Faults" and is dropped because a real code stands beside it.
        QTest::newRow("HICAS, no faults beside a code") << Window::Hicas << QStringList{"--codes-hicas", "00 21 00 54"}
                                                        << lines({"Code 21: Vehicle speed signal"});

        const QString c12 = "Code 12: Air-Flow Meter circuit (AFM)(P0100)";
        const QString cFF = "Code 16F: Injector Circ-Cyl1 (P0201)";
        // Engine pairs are the other way round from HICAS: the code comes first, then the number
        // of starts. So 12 03 is code 12 with 3 starts, and the 55 must not appear beside it.
        QTest::newRow("engine, no faults beside a code") << Window::Engine << QStringList{"--codes-ecu", "12 03 55 00"}
                                                         << engineLine(c12, 3);
        // Byte FF is listed under the number 16F, so the expected text cannot be derived from the
        // byte's hex digits.
        QTest::newRow("engine, code FF")
            << Window::Engine << QStringList{"--codes-ecu", "12 03 FF 01 21 02"}
            << engineLine(c12, 3) + engineLine(cFF, 1) + engineLine("Code 21: Ignition signal circuit (P1320)", 2);
        // FF 04 in a frame of 4 data bytes reads like its own header.
        QTest::newRow("engine, code FF with the count") << Window::Engine << QStringList{"--codes-ecu", "FF 04 12 03"}
                                                        << engineLine(cFF, 4) + engineLine(c12, 3);
        QString engine26;
        QStringList pairs26;
        // The start count differs in each pair, so a lost, repeated or swapped pair changes the
        // text although the code stays the same. The counts are sent in hex: k = 15 sends "12 10"
        // and expects 16 starts.
        for (int k = 0; k < 26; ++k) {
            pairs26 << QStringLiteral("12 %1").arg(k + 1, 2, 16, QLatin1Char('0'));
            engine26 += engineLine(c12, k + 1);
        }
        QTest::newRow("engine, 26 pairs") << Window::Engine << QStringList{"--codes-ecu", pairs26.join(' ')} << engine26;
        // An odd count: the last code has no start count in the frame.
        QTest::newRow("engine, odd count") << Window::Engine << QStringList{"--codes-ecu", "12 03 14"}
                                           << engineLine(c12, 3) + "Code 14: Speed Sensor circuit (P0500)\r\n";
        // In the diesel case an unknown code keeps its start count, and byte A1 is listed as code
        // 101.
        QTest::newRow("diesel engine, unknown code")
            << Window::Engine << QStringList{"--diesel", "--codes-ecu", "1A 02 A1 04"}
            << engineLine("Code 1A: No description", 2) + engineLine("Code 101: Catalyst", 4);
    }
    // Connects to the simulated unit, opens the row's window and then takes the readings. Each
    // reading has to arrive at the expected list and show no other one on the way or for some
    // blocks afterwards.
    void listsExactlyTheReportedCodes()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(Window, window);
        QFETCH(QStringList, simArgs);
        QFETCH(QString, listed);
        // The simulator below seeds its garbage from the row's name, so the noise belongs to the
        // row and does not depend on which rows ran before it.
        TestEnv env;
        // A noisy line: 5 % of the frame gaps carry garbage.
        SimUnits sim(SimLine::real(), QStringList{"--ecu-part", "3F010", "--registers", "00-3A", "--gap-garbage", "5",
                                                  "--gap-seed", QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())))}
                                          + simArgs);
        QVERIFY(sim.ready());
        // The defaults go in first, so that they cannot overwrite the port setting made next. Both
        // have to be stored before readPreferences() reads them.
        startup::writeDefaults("/opt");
        settings::write("Comms", "ComPortAuto", "0");
        Rig rig;
        startup::StatusPanels panels;
        QVERIFY(startup::readPreferences(panels, rig.view.prefs));
        // Built from the preferences, so it has to follow their reading.
        buildEngineCatalogue(rig.view.prefs, rig.view.selections);
        HicasAirBagChains &chains = rig.units.chains();
        switch (window) {
        case Window::Engine:
            rig.connect.connectEngine();
            // Connecting goes on in the background. Self-diagnosis starts only once the view shows
            // the part number that the simulator was given.
            QVERIFY(waitFor([&] { return rig.view.ecu == "3F010"; }, 8000));
            QVERIFY(engine::start(engine::Function::SelfDiag, rig.link, rig.view));
            break;
        case Window::Hicas:
            QVERIFY(connectHicas(rig));
            rig.units.showHicasCodes();
            break;
        case Window::AirBag:
            QVERIFY(connectAirBag(rig));
            rig.units.showAirBagCodes();
            break;
        case Window::AirBagPast:
            QVERIFY(connectAirBag(rig));
            rig.units.showAirBagPastCodes();
            break;
        }
        QObject *w = nullptr;
        // The chain opens the window by itself some time after the request, so the test waits for
        // its name to be found. The condition also stores the window in `w` for the steps below.
        QVERIFY(waitFor([&] { return (w = feature::find(windowName(window))) != nullptr; }, 8000));

        // Every list the window writes, as written.
        QStringList shown;
        // Records each change, so that a wrong list is caught even if the right one replaces it
        // before the next look at the window. The unit windows store their text before they change
        // the widget, so the text read here is already the new one.
        QObject::connect(textBox(w), &QPlainTextEdit::textChanged, [&] { shown << faultText(w); });
        const QString marker = QStringLiteral("-- reading --");
        for (int reading = 0; reading < kReadings; ++reading) {
            // A fresh reading: the window lists the next frame even when it is unchanged.
            if (auto *e = qobject_cast<EngineCodesWindow *>(w))
                e->EraseOldCodes();
            else if (auto *u = qobject_cast<UnitCodesWindow *>(w))
                u->insertLine(marker);
            // Cleared after the marker went in, so the change made by the marker itself is not
            // counted as a listing.
            shown.clear();
            // The first reading uses the stream that opening the window started; the later ones
            // begin the chain again, the engine's through its read entry.
            if (reading > 0) {
                switch (window) {
                case Window::Engine: rig.link.stopStream(SelfDiagStates::kReadEntry); break;
                case Window::Hicas: chains.beginHicasCodes(); break;
                case Window::AirBag: chains.beginAirBagCodes(); break;
                case Window::AirBagPast: chains.beginAirBagPastCodes(); break;
                }
            }
            // Waits for the expected list to be the latest one. Wrong lists before it do not end
            // the wait, but the check at the end of this reading still finds them.
            QVERIFY2(waitFor([&] { return !shown.isEmpty() && shown.last() == listed; }, 15000),
                     qPrintable(QStringLiteral("reading %1 shows:\n%2").arg(reading).arg(faultText(w))));
            // Then some more blocks of the same stream: no other list may show up.
            int blocks = 0;
            // Progress is compared with its last value, not counted up: several blocks between two
            // looks count as one, so at least the wanted number has passed.
            int last = rig.link.progress();
            QVERIFY(waitFor(
                [&] {
                    if (rig.link.progress() != last) {
                        last = rig.link.progress();
                        ++blocks;
                    }
                    return blocks >= kWatchedBlocks;
                },
                15000));
            // A text that still holds the marker is the old list with the marker in it, not a new
            // listing. All others must equal the expected text, including those written before the
            // wait ended.
            for (const QString &text : std::as_const(shown))
                if (!text.contains(marker))
                    QVERIFY2(text == listed, qPrintable(QStringLiteral("reading %1 also showed:\n%2").arg(reading).arg(text)));
        }
        // Closing a unit window also runs its reconnect, while the rig and the simulator are still
        // there.
        if (auto *widget = qobject_cast<QWidget *>(w))
            widget->close();
    }

    // A full list that no reader can prove (255 codes, the first or the last 0xFF, or 0xFF 0xFF
    // among them: a run of 0xFF holds no header) is never listed; the window says that the
    // list could not be read, and never shows an empty list or "none".
    void unprovenListSaysSo_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QStringList>("simArgs");
        // 1 + 254 = 255 codes, the full count, with the FF straight after the header.
        QTest::newRow("air bag, first code FF") << Window::AirBag << QStringList{"--codes-airbag", "FF 41*254"};
        QTest::newRow("air bag past, last code FF") << Window::AirBagPast << QStringList{"--codes-airbag-past", "41*254 FF"};
        // 126 + 2 + 127 = 255 bytes, with the two FFs next to each other in the middle; the engine
        // row has 100 + 2 + 153.
        QTest::newRow("HICAS, FF FF among the codes") << Window::Hicas << QStringList{"--codes-hicas", "21*126 FF FF 21*127"};
        QTest::newRow("engine, FF FF among the codes") << Window::Engine << QStringList{"--codes-ecu", "12*100 FF FF 12*153"};
    }
    // Opens the window as the test above does, then expects the notice in place of a list, and
    // expects it to stay while the unit keeps sending.
    void unprovenListSaysSo()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(Window, window);
        QFETCH(QStringList, simArgs);
        TestEnv env;
        // No gap garbage is asked for here, so the notice has to come from the codes themselves
        // and not from added noise.
        SimUnits sim(SimLine::real(), QStringList{"--ecu-part", "3F010", "--registers", "00-3A"} + simArgs);
        QVERIFY(sim.ready());
        startup::writeDefaults("/opt");
        settings::write("Comms", "ComPortAuto", "0");
        Rig rig;
        startup::StatusPanels panels;
        QVERIFY(startup::readPreferences(panels, rig.view.prefs));
        buildEngineCatalogue(rig.view.prefs, rig.view.selections);
        switch (window) {
        case Window::Engine:
            rig.connect.connectEngine();
            QVERIFY(waitFor([&] { return rig.view.ecu == "3F010"; }, 8000));
            QVERIFY(engine::start(engine::Function::SelfDiag, rig.link, rig.view));
            break;
        case Window::Hicas:
            QVERIFY(connectHicas(rig));
            rig.units.showHicasCodes();
            break;
        case Window::AirBag:
            QVERIFY(connectAirBag(rig));
            rig.units.showAirBagCodes();
            break;
        case Window::AirBagPast:
            QVERIFY(connectAirBag(rig));
            rig.units.showAirBagPastCodes();
            break;
        }
        QObject *w = nullptr;
        QVERIFY(waitFor([&] { return (w = feature::find(windowName(window))) != nullptr; }, 8000));
        QStringList shown;
        // Connected as soon as the window is found, so that a list shown before the notice is
        // recorded as well.
        QObject::connect(textBox(w), &QPlainTextEdit::textChanged, [&] { shown << faultText(w); });
        const QString notice = QStringLiteral("The unit's list could not be read; try again.\r\n");
        // Compared as a whole: the notice with a code line, or with "none", beside it would fail.
        QVERIFY2(waitFor([&] { return faultText(w) == notice; }, 8000), qPrintable(faultText(w)));
        // The unit repeats its list: still nothing but the notice, said once.
        int blocks = 0;
        int last = rig.link.progress();
        QVERIFY(waitFor(
            [&] {
                if (rig.link.progress() != last) {
                    last = rig.link.progress();
                    ++blocks;
                }
                // Twice the usual watch, 12 changes in progress, to give the repeated list time to
                // bring up a second notice or a false list.
                return blocks >= 2 * kWatchedBlocks;
            },
            8000));
        QCOMPARE(faultText(w), notice);
        // The first comparison looks at the final text, this one at the history: one single write,
        // so neither an empty list before the notice nor a rewritten notice goes unseen.
        QCOMPARE(shown, QStringList{notice});
        if (auto *widget = qobject_cast<QWidget *>(w))
            widget->close();
    }
};

QTEST_MAIN(CodeWindowsTest)
#include "tst_code_windows.moc"
