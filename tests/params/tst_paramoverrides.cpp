/*
 * Checks how a catalogue entry takes its scale from the settings store: which section belongs to
 * an entry, engine and unit, which texts are accepted and what is written back. Some tests go
 * through buildEngineCatalogue, which sets the built-in values and applies the overrides; others
 * call checkParam through runCheck. checkParam falls back on the values already in the shared
 * record, so the record has to be filled before the call. Results are read from that record and
 * from the store.
 */
#include "common/Failure.h"
#include "params/GaugeSelections.h"
#include "params/SharedData.h"
#include "common/UnreadableSettings.h"
#include "params/Catalogue.h"
#include "params/ParamOverrides.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"

#include <QTest>
#include <set>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// storedTexts returns the texts in this order and the expected lists follow it, with the decimals
// ahead of the ticks.
const QStringList kKeys{"minVal", "warnVal", "maxVal", "decPoint", "ticker", "subTicker", "vAlert"};

QStringList storedTexts(const QString &section)
{
    QStringList texts;
    for (const QString &key : kKeys)
        texts << settings::read(section, key);
    return texts;
}

// A key not named here is read as vAlert, so a new key needs its own line or its rows would
// compare the alert flag.
int field(const GaugeInfo &g, const QString &key)
{
    if (key == "minVal") return g.minVal();
    if (key == "warnVal") return g.warnVal();
    if (key == "maxVal") return g.maxVal();
    if (key == "decPoint") return g.decPointNum();
    if (key == "ticker") return g.tickerNum();
    if (key == "subTicker") return g.subTickerNum();
    return g.vAlert() ? 1 : 0;
}

// A failure raised by checkParam comes back as false, so a test can expect a refusal. The section
// is passed apart from the index and need not be the entry's own, which conversions makes use of.
bool runCheck(const QString &section, std::int16_t index)
{
    return guarded([&] { checkParam(section, index); });
}

} // namespace

class ParamOverridesTest : public QObject {
    Q_OBJECT
private slots:
    void sections_data();
    void sections();
    void sectionsOfAllVariants();
    void firstRunWritesBuiltIns_data();
    void firstRunWritesBuiltIns();
    void conversions_data();
    void conversions();
    void emptyTextIsRewritten();
    void divisionCountsOutOfRange_data();
    void divisionCountsOutOfRange();
    void indexOutOfRange();
    void unitSwitchKeepsOtherVariants();
};

// A suffix appears only where the choice changes the entry: d for diesel, f for Fahrenheit, m for
// mph. Entry 33 takes both as Param33df, while entry 10 has no Fahrenheit form for diesel and
// stays Param10d.
void ParamOverridesTest::sections_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<bool>("fahr");
    QTest::addColumn<bool>("mph");
    QTest::addColumn<QString>("section");

    QTest::newRow("0") << 0 << true << true << true << "Param0";
    QTest::newRow("3 F") << 3 << true << true << false << "Param3f";
    QTest::newRow("6 mph") << 6 << false << false << true << "Param6m";
    QTest::newRow("6 kph diesel") << 6 << true << false << false << "Param6";
    QTest::newRow("9 F diesel") << 9 << true << true << false << "Param9f";
    QTest::newRow("10 diesel F") << 10 << true << true << false << "Param10d";
    QTest::newRow("10 petrol F") << 10 << false << true << false << "Param10f";
    QTest::newRow("12 diesel") << 12 << true << false << true << "Param12d";
    QTest::newRow("20") << 20 << true << true << true << "Param20";
    QTest::newRow("31 F diesel") << 31 << true << true << false << "Param31f";
    QTest::newRow("33 diesel F") << 33 << true << true << false << "Param33df";
    QTest::newRow("33 diesel C") << 33 << true << false << false << "Param33d";
    QTest::newRow("33 petrol F") << 33 << false << true << false << "Param33";
    QTest::newRow("38 diesel") << 38 << true << false << false << "Param38d";
    QTest::newRow("41") << 41 << true << true << true << "Param41";
}

void ParamOverridesTest::sections()
{
    QFETCH(int, index);
    QFETCH(bool, diesel);
    QFETCH(bool, fahr);
    QFETCH(bool, mph);
    QFETCH(QString, section);
    QCOMPARE(paramSection(index, diesel, fahr, mph), section);
}

void ParamOverridesTest::sectionsOfAllVariants()
{
    std::set<QString> names;
    // The three low bits of flags give the eight combinations of engine and units. The set counts
    // a shared section once, so 42 entries times 8 make 336 calls but 62 names.
    for (int flags = 0; flags < 8; ++flags)
        for (int i = 0; i < kCatalogueSize; ++i)
            names.insert(paramSection(i, flags & 1, flags & 2, flags & 4));
    QCOMPARE(int(names.size()), 62);
    QVERIFY(!guarded([] { paramSection(42, false, false, false); }));
}

void ParamOverridesTest::firstRunWritesBuiltIns_data()
{
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("petrol 0") << false << "Param0" << QStringList{"0", "6500", "8000", "0", "8", "5", "False"};
    QTest::newRow("diesel 13") << true << "Param13d" << QStringList{"-50", "-50", "40", "0", "9", "10", "False"};
    QTest::newRow("diesel 41") << true << "Param41" << QStringList{"0", "0", "660", "2", "6", "11", "False"};
}

// The test stores nothing itself, so the texts compared are those the build wrote.
void ParamOverridesTest::firstRunWritesBuiltIns()
{
    QFETCH(bool, diesel);
    QFETCH(QString, section);
    QFETCH(QStringList, texts);

    TestEnv env;
    UserPreferences prefs;
    prefs.setDiesel(diesel);
    buildEngineCatalogue(prefs, sel);
    QCOMPARE(storedTexts(section), texts);
}

// For a text that does not read, value holds the built-in of entry 0: 0 for minVal and decPoint,
// 8000 for maxVal, 8 for ticker and 0 for the alert.
void ParamOverridesTest::conversions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    // ok: the text reads. One that does not keeps the built-in value for its key alone.
    // A fraction is no whole number: never rounded into a value the dialog would show.
    QTest::newRow("fraction") << "minVal" << "12.5" << false << 0;
    QTest::newRow("decimal comma") << "minVal" << "12,5" << false << 0;
    QTest::newRow("decimal comma, decimals") << "decPoint" << "1,5" << false << 0;
    QTest::newRow("fraction above a half") << "minVal" << "13.5" << false << 0;
    QTest::newRow("negative") << "warnVal" << "-50" << true << -50;
    // The largest signed 32-bit number is 2147483647, so this text is refused as a whole and not
    // cut down to fit.
    QTest::newRow("beyond 32 bits") << "maxVal" << "3000000000" << false << 8000;
    QTest::newRow("decimals 2.5") << "decPoint" << "2.5" << false << 0;
    QTest::newRow("decimals 2") << "decPoint" << "2" << true << 2;
    QTest::newRow("decimals 3") << "decPoint" << "3" << false << 0; // the dialog takes 0 to 2
    QTest::newRow("decimals 32767") << "decPoint" << "32767" << false << 0;
    QTest::newRow("decimals beyond 16 bits") << "decPoint" << "32768" << false << 0;
    QTest::newRow("ticks not a number") << "ticker" << "abc" << false << 8;
    QTest::newRow("alert lower case") << "vAlert" << "true" << true << 1;
    QTest::newRow("alert 1") << "vAlert" << "1" << true << 1;
    QTest::newRow("alert 0") << "vAlert" << "0" << true << 0;
    QTest::newRow("alert other word") << "vAlert" << "yes" << false << 0;
}

void ParamOverridesTest::conversions()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);

    TestEnv env;
    buildEngineCatalogue(UserPreferences::defaults(), sel); // the built-in values of entry 0, as the builder sets them before the check
    // Taken after the build, so that only what the check itself notes enters the difference below.
    const int before = unreadable::notedCount();
    // Other0 is not a section the build fills, so the key under test is the only one present. The
    // others can exist afterwards only if checkParam wrote them; in Param0 they would be there
    // already.
    settings::write("Other0", key, text);
    QVERIFY(runCheck("Other0", 0));
    QCOMPARE(field(shared().catalogue()[0], key), value);
    // Every other key is still written back.
    const qsizetype at = kKeys.indexOf(key);
    for (qsizetype i = 0; i < kKeys.size(); ++i)
        if (i != at)
            QVERIFY(settings::exists("Other0", kKeys[i]));
    QCOMPARE(settings::read("Other0", key), text); // a stored value is never rewritten
    QCOMPARE(unreadable::notedCount() - before, ok ? 0 : 1);
}

void ParamOverridesTest::emptyTextIsRewritten()
{
    TestEnv env;
    // 77 is a marker in the record. An empty text counts as absent, so the record keeps 77 and the
    // store receives it, whereas an unreadable text would stay as it is.
    shared().catalogue()[5].setMaxVal(77);
    settings::write("Param5", "maxVal", "");
    QVERIFY(runCheck("Param5", 5));
    QCOMPARE(settings::read("Param5", "maxVal"), QString("77"));
    QCOMPARE(shared().catalogue()[5].maxVal(), 77);
}

// A hand-edited count the dial cannot draw in reasonable time takes the built-in one;
// the stored text is left as the user wrote it.
void ParamOverridesTest::divisionCountsOutOfRange_data()
{
    QTest::addColumn<QString>("ticker");
    QTest::addColumn<QString>("subTicker");
    QTest::addColumn<int>("majors");
    QTest::addColumn<int>("minors");

    // Both counts accept 1 to 100, and this row holds one end for each. The rows with 0 and 101
    // hold the nearest refused numbers. Each count is judged alone: a ticker of 4 is kept while
    // the subTicker beside it falls back to 5.
    QTest::newRow("in range") << "100" << "1" << 100 << 1;
    QTest::newRow("a million minor") << "8" << "1000000" << 8 << 5;
    QTest::newRow("largest major") << "2147483647" << "5" << 8 << 5;
    QTest::newRow("most negative minor") << "4" << "-2147483648" << 4 << 5;
    QTest::newRow("zero both") << "0" << "0" << 8 << 5;
    QTest::newRow("just beyond") << "101" << "101" << 8 << 5;
}

void ParamOverridesTest::divisionCountsOutOfRange()
{
    QFETCH(QString, ticker);
    QFETCH(QString, subTicker);
    TestEnv env;
    settings::write("Param0", "ticker", ticker);
    settings::write("Param0", "subTicker", subTicker);
    settings::write("Param0", "maxVal", "9000");
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    const GaugeInfo &g = shared().catalogue()[0];
    // QTEST compares with the row's column of that name, so majors and minors need no fetch.
    QTEST(g.tickerNum(), "majors");
    QTEST(g.subTickerNum(), "minors");
    QCOMPARE(g.maxVal(), 9000); // the other keys are still read
    // This key was absent, so finding it written shows that refused counts do not stop the check.
    QCOMPARE(settings::read("Param0", "vAlert"), QString("False"));
    QCOMPARE(settings::read("Param0", "ticker"), ticker);
    QCOMPARE(settings::read("Param0", "subTicker"), subTicker);
}

void ParamOverridesTest::indexOutOfRange()
{
    TestEnv env;
    // 42 is one past the last entry and -1 one before the first. The refusal must come before the
    // first write, or the store would gain a section that belongs to no entry.
    QVERIFY(!runCheck("Param42", 42));
    QVERIFY(!runCheck("Param-1", -1));
    QVERIFY(!settings::exists("Param42", "minVal"));
    QVERIFY(!settings::exists("Param-1", "minVal"));
}

void ParamOverridesTest::unitSwitchKeepsOtherVariants()
{
    TestEnv env;
    UserPreferences prefs;
    buildEngineCatalogue(prefs, sel);
    // The built-in minimum in Celsius is 0, so a 7 seen later can only come from this stored text.
    settings::write("Param3", "minVal", "7");
    prefs.setFahrenheit(true);
    buildEngineCatalogue(prefs, sel);
    // Fahrenheit has its own section, Param3f, which is still empty here. The entry therefore gets
    // its built-in 20 and not the 7 meant for Celsius.
    QCOMPARE(shared().catalogue()[3].minVal(), 20);
    QCOMPARE(settings::read("Param3f", "minVal"), QString("20"));
    QCOMPARE(settings::read("Param3", "minVal"), QString("7"));

    prefs.setFahrenheit(false);
    buildEngineCatalogue(prefs, sel);
    // Switching back finds the 7 again because the Fahrenheit build wrote to Param3f alone.
    QCOMPARE(shared().catalogue()[3].minVal(), 7);
}

QTEST_GUILESS_MAIN(ParamOverridesTest)
#include "tst_paramoverrides.moc"

