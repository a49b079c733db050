/*
 * Checks that building the engine catalogue fills the shared gauge, switch and adjustment records
 * for a petrol or diesel engine, and that stored selections give the right frame lengths. The
 * tests put texts in the settings store, run build() and read the outcome from shared(), from sel
 * or from the store. The last test skips the rebuild and calls the two selection loaders on a
 * catalogue already in place. The shared records and sel outlive a single build, so several tests
 * first put in marker values to prove that a field was rewritten.
 */
#include "params/SharedData.h"
#include "params/GaugeSelections.h"
#include "lang/LangTable.h"
#include "lang/Texts.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTest>
#include <map>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// The selections the start-up pass writes when the store is empty.
void writeSelectionDefaults()
{
    // These fill slots 0 to 11 of the gauge selection. With the petrol catalogue they add up to 14
    // bytes, and the four register flags add one each, which gives the 18 expected below.
    const int cells[kDisplayCells] = {0, 6, 3, 7, 13, 12, 20, 15, 8, 1, 4, 14};
    for (int i = 0; i < kDisplayCells; ++i)
        settings::write("Setup", QStringLiteral("Gauge%1").arg(i), QString::number(cells[i]));
    // The register number is hexadecimal text inside the key. The flags land in slots 12 to 15,
    // after the cells.
    for (const char *reg : {"13", "1E", "1F", "21"})
        settings::write("Setup", QStringLiteral("Register") + reg, "1");
    // The dashboard uses the same key names in its own section. Entry 0 takes two bytes and entry
    // 6 one, hence its length of 3.
    settings::write("Dashboard", "Gauge0", "0");
    settings::write("Dashboard", "Gauge1", "6");
}

// Starts from new preferences on each call, so an engine or unit chosen earlier does not carry
// over. The shared catalogue and sel do carry over, which the rebuild tests rely on.
void build(bool diesel, bool fahr = false, bool mph = false)
{
    UserPreferences prefs;
    prefs.setDiesel(diesel);
    prefs.setFahrenheit(fahr);
    prefs.setMph(mph);
    buildEngineCatalogue(prefs, sel);
}

// Gives a reference into the live catalogue, not a copy, so it shows new values after another
// build. The index is not checked here and must lie in 0 to 41.
const GaugeInfo &entry(int i) { return shared().catalogue()[std::size_t(i)]; }

} // namespace

class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void frameLengths_data();
    void frameLengths();
    void missingSelectionTakesItsDefault();
    void badOverrideTakesItsDefaultAlone();
    void entries_data();
    void entries();
    void rebuildKeepsProbeResultsAndStaleRegister();
    void switchBits_data();
    void switchBits();
    void adjustRegisters();
    void namesFollowLanguageTable();
    void dialogRecompute();
};

// A row changes at most one stored text on top of the defaults, so a difference from 18 and 3
// comes from that text or from the engine. An empty section means that no text is changed.
void CatalogueTest::frameLengths_data()
{
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("frameLen");
    QTest::addColumn<int>("dashFrameLen");

    QTest::newRow("petrol defaults") << false << "" << "" << "" << 18 << 3;
    QTest::newRow("diesel: entry 12 is one byte") << true << "" << "" << "" << 17 << 3;
    // A flag other than 0 or 1, or a cell naming no entry, takes its default, as any value
    // that does not read: the display and the dashboard keep working.
    QTest::newRow("flag 3 takes its default") << false << "Setup" << "Register1F" << "3" << 18 << 3;
    // 0 is a valid choice and not a missing one: the register drops out and takes its byte with
    // it, 18 - 1 = 17.
    QTest::newRow("flag off") << false << "Setup" << "Register21" << "0" << 17 << 3;
    // Cell 0 gives up the two bytes of entry 0 and gets none from entry 24, 18 - 2 = 16. Taking
    // the default instead would give 18 again.
    QTest::newRow("size-0 entry adds nothing") << false << "Setup" << "Gauge0" << "24" << 16 << 3;
    // A fraction is no list position: the cell takes its default (6), never a rounded neighbour.
    QTest::newRow("selection 12.5 takes its default") << false << "Setup" << "Gauge1" << "12.5" << 18 << 3;
    // The catalogue ends at entry 41, so 42 is the first number refused.
    QTest::newRow("cell 3 beyond catalogue") << false << "Setup" << "Gauge3" << "42" << 18 << 3;
    // 200 still fits in a byte, so a check of the byte range alone would let it through to index
    // the catalogue beyond its end.
    QTest::newRow("cell 0 far beyond catalogue") << false << "Setup" << "Gauge0" << "200" << 18 << 3;
    QTest::newRow("dashboard beyond catalogue") << false << "Dashboard" << "Gauge1" << "200" << 18 << 3;
    QTest::newRow("flag 250 takes its default") << false << "Setup" << "Register13" << "250" << 18 << 3;
    // A selection that does not read takes its own default (14, 0); nothing else is lost.
    QTest::newRow("selection not a number") << false << "Setup" << "Gauge11" << "x" << 18 << 3;
    QTest::newRow("selection above 255") << false << "Dashboard" << "Gauge0" << "256" << 18 << 3;
    QTest::newRow("selection with a decimal comma") << false << "Setup" << "Gauge1" << "12,5" << 18 << 3;
}

void CatalogueTest::frameLengths()
{
    QFETCH(bool, diesel);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, frameLen);
    QFETCH(int, dashFrameLen);

    TestEnv env;
    writeSelectionDefaults();
    if (!section.isEmpty())
        settings::write(section, key, value);
    // sel keeps the lengths of the row before. Without the 99 a build that set nothing could pass
    // on those old numbers.
    sel.setFrameLength(99);
    sel.setDashFrameLength(99);
    build(diesel);
    QCOMPARE(int(sel.frameLength()), frameLen);
    QCOMPARE(int(sel.dashFrameLength()), dashFrameLen);
}

void CatalogueTest::missingSelectionTakesItsDefault()
{
    TestEnv env;
    writeSelectionDefaults();
    // An empty text counts as no selection, so cell 5 takes 12. The 99 and 77 below would show up
    // in any slot the build left alone.
    settings::write("Setup", "Gauge5", "");
    sel.gaugeSelection().fill(99);
    sel.dashSelection().fill(77);
    build(false);

    // The missing key takes its default; the keys after it are read as stored.
    const std::uint8_t defaults[16] = {0, 6, 3, 7, 13, 12, 20, 15, 8, 1, 4, 14, 1, 1, 1, 1};
    for (std::size_t i = 0; i < 16; ++i)
        QCOMPARE(int(sel.gaugeSelection()[i]), int(defaults[i]));
    QCOMPARE(int(sel.dashSelection()[0]), 0);
    QCOMPARE(int(sel.dashSelection()[1]), 6);
    QCOMPARE(int(sel.frameLength()), 18);
    QCOMPARE(int(sel.dashFrameLength()), 3);
    // Entry 41 is the last one, so its name and its written vAlert show that the build reached the
    // end of the catalogue.
    QCOMPARE(entry(41).Name(), QString("Air Flow G"));
    QCOMPARE(settings::read("Param41", "vAlert"), QString("False"));
    QCOMPARE(settings::read("Setup", "Gauge5"), QString()); // the store is not rewritten here
}

// An override that does not read keeps the built-in value for that key alone: the build goes
// on, and the user is told once what could not be read.
void CatalogueTest::badOverrideTakesItsDefaultAlone()
{
    TestEnv env;
    writeSelectionDefaults();
    // Param6 lies before the unreadable text, minVal of Param7 beside it and Param8 after it, so
    // these three values show that nothing around it is lost.
    settings::write("Param6", "minVal", "3");
    settings::write("Param7", "minVal", "5");
    settings::write("Param7", "warnVal", "x");
    settings::write("Param8", "minVal", "4");
    sel.gaugeSelection().fill(99);
    build(false);

    QCOMPARE(entry(6).minVal(), 3);
    QCOMPARE(entry(7).minVal(), 5);
    QCOMPARE(entry(7).warnVal(), 15);
    QCOMPARE(entry(8).minVal(), 4);
    QCOMPARE(entry(41).maxVal(), 660);
    // Absent keys are written back with their built-in values, in the section with the unreadable
    // text as well as in a later one.
    QVERIFY(settings::exists("Param7", "maxVal"));
    QVERIFY(settings::exists("Param9", "minVal"));
    QCOMPARE(settings::read("Param7", "warnVal"), QString("x"));
    // Slot 0 held 99, so a 0 here proves that the selections were still loaded after the
    // unreadable override.
    QCOMPARE(int(sel.gaugeSelection()[0]), 0);
    QCOMPARE(int(sel.frameLength()), 18);
    // The message may arrive through the event loop, so the check waits for it instead of
    // comparing at once.
    QTRY_COMPARE(int(env.messages->messages.size()), 1);
    QVERIFY(env.messages->messages[0].text.contains("Param7\\warnVal = \"x\""));
    build(false); // a rebuild (an ECU identifying itself) tells nothing new
    // Gives a second message time to arrive. Without the wait the count could be 1 merely because
    // the event loop had not run.
    QTest::qWait(20);
    QCOMPARE(int(env.messages->messages.size()), 1);
}

// Where an entry is a temperature for one engine only, a row with the other engine and Fahrenheit
// set shows that the unit is then ignored. Entry 10 is Air Temp F from 20 to 300 for petrol but
// stays A/C Evap from 0 to 6 for diesel; entry 33 is the reverse.
void CatalogueTest::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<bool>("fahr");
    QTest::addColumn<bool>("mph");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("reg0");
    QTest::addColumn<int>("reg1");
    QTest::addColumn<QList<int>>("scale"); // min, warn, max, ticks, sub-ticks, decimals

    using S = QList<int>;
    QTest::newRow("0") << 0 << false << false << false << "RPM" << 2 << 0x00 << 0x01 << S{0, 6500, 8000, 8, 5, 0};
    QTest::newRow("3 C") << 3 << false << false << false << "Water Temp C" << 1 << 0x08 << 0 << S{0, 100, 120, 12, 5, 0};
    QTest::newRow("3 F") << 3 << false << true << false << "Water Temp F" << 1 << 0x08 << 0 << S{20, 212, 300, 14, 4, 0};
    QTest::newRow("6 kph") << 6 << false << false << false << "Speed kph" << 1 << 0x0B << 0 << S{0, 0, 240, 12, 4, 1};
    QTest::newRow("6 mph") << 6 << false << false << true << "Speed mph" << 1 << 0x0B << 0 << S{0, 0, 150, 15, 5, 1};
    QTest::newRow("10 petrol C") << 10 << false << false << false << "Air Temp C" << 1 << 0x11 << 0 << S{0, 100, 120, 12, 5, 0};
    QTest::newRow("10 petrol F") << 10 << false << true << false << "Air Temp F" << 1 << 0x11 << 0 << S{20, 212, 300, 14, 4, 0};
    QTest::newRow("10 diesel ignores F") << 10 << true << true << false << "A/C Evap" << 1 << 0x11 << 0 << S{0, 5, 6, 6, 10, 2};
    QTest::newRow("12 petrol") << 12 << false << false << false << "Injector" << 2 << 0x14 << 0x15 << S{0, 0, 40, 8, 5, 2};
    // The second register is 0 only because no petrol build came before. After one it would still
    // hold 0x15, as the rebuild test shows.
    QTest::newRow("12 diesel fresh") << 12 << true << false << false << "Sleev" << 1 << 0x15 << 0 << S{0, 5, 6, 6, 10, 2};
    QTest::newRow("13 diesel") << 13 << true << false << false << "Inj Tim" << 1 << 0x16 << 0 << S{-50, -50, 40, 9, 10, 0};
    QTest::newRow("14 diesel") << 14 << true << false << false << "Inj Timing" << 1 << 0x17 << 0 << S{-30, 0, 30, 6, 10, 0};
    QTest::newRow("19 diesel") << 19 << true << false << false << "Pump RPM" << 2 << 0x22 << 0x23 << S{0, 6500, 8000, 8, 5, 0};
    // Entries 20 and 24 have size 0 and no registers, so selecting them adds nothing to a frame
    // length.
    QTest::newRow("20") << 20 << false << false << false << "Duty Cycle" << 0 << 0 << 0 << S{0, 100, 110, 11, 5, 2};
    QTest::newRow("24") << 24 << false << false << false << "WBo2" << 0 << 0 << 0 << S{10, 15, 20, 10, 5, 2};
    QTest::newRow("29") << 29 << false << false << false << "Fuel Schdl" << 2 << 0x33 << 0x34 << S{0, 0, 16, 8, 5, 1};
    QTest::newRow("30 petrol") << 30 << false << false << false << "Throttle 2" << 1 << 0x0E << 0 << S{0, 5, 6, 6, 10, 2};
    QTest::newRow("31 F") << 31 << false << true << false << "Fuel Temp F" << 1 << 0x2A << 0 << S{20, 212, 300, 14, 4, 0};
    QTest::newRow("33 petrol ignores F") << 33 << false << true << false << "EGT RH" << 1 << 0x24 << 0 << S{0, 5, 6, 6, 10, 2};
    QTest::newRow("33 diesel F") << 33 << true << true << false << "Trnsf Temp F" << 1 << 0x24 << 0 << S{0, 212, 300, 14, 4, 0};
    QTest::newRow("33 diesel C") << 33 << true << false << false << "Trnsf Temp C" << 1 << 0x24 << 0 << S{0, 100, 120, 12, 10, 0};
    QTest::newRow("34") << 34 << true << false << false << "Turbo Bst" << 1 << 0x26 << 0 << S{0, 5, 6, 6, 10, 2};
    QTest::newRow("36 diesel") << 36 << true << false << false << "Turbo Bst" << 1 << 0x25 << 0 << S{0, 300, 350, 10, 5, 1};
    QTest::newRow("38 petrol") << 38 << false << false << false << "Purg Vol" << 1 << 0x29 << 0 << S{0, 0, 250, 5, 5, 0};
    QTest::newRow("41") << 41 << false << false << false << "Air Flow G" << 2 << 0x38 << 0x39 << S{0, 0, 660, 6, 11, 2};
}

void CatalogueTest::entries()
{
    QFETCH(int, index);
    QFETCH(bool, diesel);
    QFETCH(bool, fahr);
    QFETCH(bool, mph);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, reg0);
    QFETCH(int, reg1);
    QFETCH(QList<int>, scale);

    TestEnv env; // no selections stored: the build stops after the catalogue and overrides
    build(diesel, fahr, mph);
    const GaugeInfo &e = entry(index);
    QCOMPARE(e.Name(), name);
    QCOMPARE(int(e.size()), size);
    QCOMPARE(int(e.iniStr(0)), reg0);
    QCOMPARE(int(e.iniStr(1)), reg1);
    // The values must stand in the order of the scale column, since the lists are compared place
    // by place.
    const QList<int> actual{e.minVal(), e.warnVal(), e.maxVal(), e.tickerNum(), e.subTickerNum(), e.decPointNum()};
    QCOMPARE(actual, scale);
    // A build on an empty store raises neither flag; the rebuild test has to set them by hand.
    QVERIFY(!e.vAlert());
    QVERIFY(!e.isValid());
}

// Sets flags by hand between a petrol and a diesel build. The second build must replace names,
// sizes and first registers, yet keep what was found out about the records in between.
void CatalogueTest::rebuildKeepsProbeResultsAndStaleRegister()
{
    TestEnv env;
    writeSelectionDefaults();
    build(false);
    SharedData &data = shared();
    data.catalogue()[12].setIsValid(true);
    data.catalogue()[30].setIsValid(true);
    data.catalogue()[30].setVAlert(true);
    data.registerBits()[3].isValid = true;
    data.adjustRegisters()[5].isValid = true;

    build(true);
    QCOMPARE(int(sel.frameLength()), 17);
    QCOMPARE(int(entry(12).size()), 1);
    // Petrol reads 0x14 and 0x15, diesel 0x15 alone. The size of 1 keeps the leftover second
    // register out of the frame length.
    QCOMPARE(int(entry(12).iniStr(0)), 0x15);
    QCOMPARE(int(entry(12).iniStr(1)), 0x15); // left by the petrol build
    QCOMPARE(entry(30).Name(), QString("Baro"));
    QCOMPARE(int(entry(30).iniStr(0)), 0x0E);
    QVERIFY(entry(12).isValid());
    QVERIFY(entry(30).isValid());
    // An entry that was not marked stays invalid, so the build does not simply set the flag
    // everywhere.
    QVERIFY(!entry(0).isValid());
    QVERIFY(data.registerBits()[3].isValid);
    QVERIFY(data.adjustRegisters()[5].isValid);
    // The diesel section is new, so it takes the flag the record holds.
    QVERIFY(entry(30).vAlert());
    // The first build wrote Param30 before the flag was raised, so that section keeps False.
    // Param30d is first written by the second build, from a record that by then holds true.
    QCOMPARE(settings::read("Param30d", "vAlert"), QString("True"));
    QCOMPARE(settings::read("Param30", "vAlert"), QString("False"));
}

// In the pairs below both engines share register and bit, and the name alone may differ. An empty
// name is a real expectation: bit 3 of 0x13 is named for petrol and has no name for diesel.
void CatalogueTest::switchBits_data()
{
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("name");

    QTest::newRow("petrol 0") << false << 0 << 0x13 << 4 << "Air Con sw";
    QTest::newRow("diesel 0") << true << 0 << 0x13 << 4 << "Air Con sw";
    QTest::newRow("petrol 1") << false << 1 << 0x13 << 3 << "Power Steering";
    QTest::newRow("diesel 1") << true << 1 << 0x13 << 3 << "";
    QTest::newRow("petrol 7") << false << 7 << 0x1E << 5 << "VTC sol";
    QTest::newRow("diesel 7") << true << 7 << 0x1E << 5 << "Glow Rly";
    QTest::newRow("petrol 8") << false << 8 << 0x1E << 1 << "Thermo Fan";
    QTest::newRow("petrol 9") << false << 9 << 0x1F << 7 << "";
    QTest::newRow("diesel 9") << true << 9 << 0x1F << 7 << "Decel Fuel Cut";
    QTest::newRow("petrol 10") << false << 10 << 0x1F << 5 << "Wastegate sol";
    QTest::newRow("diesel 10") << true << 10 << 0x1F << 5 << "I/C Fan Rly";
    QTest::newRow("petrol 12") << false << 12 << 0x21 << 7 << "A/F ratio";
    QTest::newRow("diesel 12") << true << 12 << 0x21 << 7 << "Full Accel sw";
}

void CatalogueTest::switchBits()
{
    QFETCH(bool, diesel);
    QFETCH(int, index);
    QFETCH(int, reg);
    QFETCH(int, bit);
    QFETCH(QString, name);

    TestEnv env;
    // A diesel build after a petrol one must also clear a name the petrol build set.
    build(false);
    // For a petrol row this repeats the same build, which must give the same result again.
    build(diesel);
    const RegInfo &r = shared().registerBits()[std::size_t(index)];
    QCOMPARE(int(r.iniStr), reg);
    QCOMPARE(int(r.Bit), bit);
    QCOMPARE(r.Name, name);
}

void CatalogueTest::adjustRegisters()
{
    TestEnv env;
    build(true);
    const auto &regs = shared().adjustRegisters();
    // The positions do not follow the register numbers: 0x85 stands at 3 and 0x81 at 4, so a
    // register cannot be worked out as 0x80 plus its position.
    QCOMPARE(int(regs[0].iniStr), 0x80);
    QCOMPARE(int(regs[3].iniStr), 0x85);
    QCOMPARE(int(regs[4].iniStr), 0x81);
    QCOMPARE(int(regs[5].iniStr), 0x8F);
    QCOMPARE(int(regs[13].iniStr), 0x95);
}

void CatalogueTest::namesFollowLanguageTable()
{
    TestEnv env;
    const QString path = env.folder() + "/Test.lang";
    {
        // The inner block closes the file, which writes out its buffer, before loadLangFile opens
        // the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Covers a plain text, an id with nothing after the colon and a last line without a line
        // end.
        file.write("84:Drehzahl\r\n104:\r\n138:Ladedruck\r\n160:Vollgas");
    }
    QVERIFY(lang::loadLangFile(path));
    // It has to be a diesel build: ids 104, 138 and 160 name things that carry other texts for
    // petrol.
    build(true);
    QCOMPARE(entry(0).Name(), QString("Drehzahl"));
    QCOMPARE(entry(1).Name(), QString("Air Flow"));  // not in the file
    QCOMPARE(entry(12).Name(), QString("Sleev"));    // empty text in the file
    QCOMPARE(entry(36).Name(), QString("Ladedruck"));
    QCOMPARE(entry(34).Name(), QString("Turbo Bst")); // same default, own id
    QCOMPARE(shared().registerBits()[12].Name, QString("Vollgas"));
    QCOMPARE(shared().registerBits()[0].Name, QString("Air Con sw"));

    // Every catalogue text id 84 to 161 is defined exactly once.
    std::map<int, int> uses;
    for (const texts::Text &t : texts::all())
        if (t.id >= 84 && t.id <= 161)
            ++uses[t.id];
    // 78 different ids show that none is missing, and the loop below that none occurs twice.
    // Neither check covers the other.
    QCOMPARE(int(uses.size()), 161 - 84 + 1);
    for (const auto &[id, count] : uses)
        QCOMPARE(count, 1);
}

void CatalogueTest::dialogRecompute()
{
    TestEnv env;
    writeSelectionDefaults();
    build(false);
    // Entry 20 has no bytes and replaces the two of entry 0, 18 - 2 = 16. On the dashboard entry
    // 41 brings two bytes in place of one, 2 + 2 = 4.
    settings::write("Setup", "Gauge0", "20");
    settings::write("Dashboard", "Gauge1", "41");
    QVERIFY(loadDisplaySelection(sel));
    QVERIFY(loadDashSelection(sel));
    QCOMPARE(int(sel.frameLength()), 16);
    QCOMPARE(int(sel.dashFrameLength()), 4);

    // A cell naming no entry takes its default too.
    settings::write("Setup", "Gauge2", "42");
    QVERIFY(loadDisplaySelection(sel));
    // Cell 2 falls back to entry 3, which it held before, so the length stays at 16 and the load
    // still reports success.
    QCOMPARE(int(sel.gaugeSelection()[2]), 3);
    QCOMPARE(int(sel.frameLength()), 16);
}

// Needs no window system, but the waits above need the event loop of the application object made
// here. The include that follows brings in the generated code for the Q_OBJECT class declared in
// this source.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"

