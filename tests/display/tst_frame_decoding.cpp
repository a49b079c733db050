/*
 * Checks how a received block of bytes becomes gauge values and lamp texts, for the display,
 * dashboard and trip streams. A test sets the cells in sel, builds a block with frame(), decodes
 * it and reads the outcome back through value() and lamp(). The tests share sel, g_stream and
 * g_live, which live outside the test class, so init() has to restore the defaults and mark every
 * value and lamp before a test starts. The marks let a test prove what a decode left alone as well
 * as what it wrote.
 */
#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "params/SharedData.h"
#include "display/FrameDecoding.h"
#include "params/Catalogue.h"
#include "params/LiveValues.h"
#include "params/StreamSelection.h"
#include "params/UserPreferences.h"
#include "support/TestEnv.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// No expected reading in these tests equals this mark, so a value that still holds it was not
// written by the decode.
constexpr float kUnset = -999.0f;
const QString kUntouched = QStringLiteral("untouched");

// What the stream being decoded asked for, and the values it decodes into.
StreamSelection g_stream;
// Made anew by init() and dropped by cleanup(); the helpers below dereference it without a check,
// so they work only between those two.
std::unique_ptr<LiveValues> g_live;

// Marks every value and lamp so that a test sees exactly what a decode wrote.
void markAll()
{
    g_live->decodeFrame([](float *values, QString *lampTexts) {
        std::fill(values, values + kCatalogueSize, kUnset);
        std::fill(lampTexts, lampTexts + kRegBitCount, kUntouched);
        return true;
    });
}

// 0xFF, the length, the data; padded with zeros to the stream's receive threshold.
QByteArray frame(const QByteArray &data, int thresholdSize = 0)
{
    // The length byte counts the data alone, not itself or the 0xFF. The 18 default data bytes
    // thus start FF 12 and make 20 bytes in all.
    QByteArray block = QByteArray("\xFF", 1) + char(data.size()) + data;
    // The tests that pad use twice the data length plus header, for instance (18 + 2) * 2 = 40.
    // With the default of 0 nothing is added, which leaves a block that ends with its last data
    // byte.
    if (block.size() < thresholdSize)
        block.append(thresholdSize - block.size(), '\0');
    return block;
}

// Cell 0 shows `index`, the other cells a value that is not in the stream; no switch registers.
void selectOnly(const QList<int> &indices, int frameLen)
{
    SharedData &d = shared();
    // Entry 25 takes no byte from the stream, so the unused cells do not shift the bytes of the
    // chosen ones. The fill also covers places 12 to 15, which hold the register ticks; the loop
    // after it must clear them.
    sel.gaugeSelection().fill(25);
    for (int k = 12; k < 16; ++k)
        sel.gaugeSelection()[std::size_t(k)] = 0;
    // At most twelve indices fit; a thirteenth would land on the tick of the first switch
    // register.
    for (int i = 0; i < indices.size(); ++i)
        sel.gaugeSelection()[std::size_t(i)] = std::uint8_t(indices[i]);
    // The length is taken as given, not worked out from the cells. It has to equal the number of
    // data bytes in the block, or the header is not recognised.
    sel.setFrameLength(std::uint8_t(frameLen));
}

// A stream started on the selection as it stands: its frames are read with that.
bool decodeFull(const UserPreferences &prefs, const QByteArray &block, float wideBandRatio = decoding::kNoWideBandRatio)
{
    const SharedData &d = shared();
    // Must come after the test's last change to sel, because frames are read with the selection
    // the stream was given, not with sel as it is at decode time.
    g_stream.setDisplay(sel.gaugeSelection(), sel.frameLength());
    return decoding::getFullData(block, g_stream, *g_live, wideBandRatio, prefs);
}

// The dashboard counterpart of decodeFull(): hands the stream the two dashboard gauges and their
// byte count, then decodes into g_live. That count leaves out the three bytes of engine speed and
// road speed that lead each dashboard frame.
void decodeDash(const UserPreferences &prefs, const QByteArray &block, float wideBandRatio = decoding::kNoWideBandRatio)
{
    const SharedData &d = shared();
    g_stream.setDash(sel.dashSelection(), sel.dashFrameLength());
    decoding::getDashData(block, g_stream, *g_live, wideBandRatio, prefs);
}

float value(int i) { return g_live->value(std::size_t(i)); }
QString lamp(int j) { return g_live->lampText(std::size_t(j)); }

// The default petrol display frame: 18 data bytes.
const QByteArray kDefaultData = QByteArray::fromHex("00401E8C9B6400C8641900FA3233118201 80");

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row;
// init() and cleanup() run around each row, so rows do not see each other's values.
class FrameDecodingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultFrame_data();
    void defaultFrame();
    void strayHeaderIsSkipped();
    void singleValue_data();
    void singleValue();
    void dieselInjectorTakesOneByte();
    void dutyCycleUsesValuesAsTheyStand();
    void dutyCycleRightHand();
    void dutyCycleWithoutItsInputs_data();
    void dutyCycleWithoutItsInputs();
    void wideBandCopied();
    void hicasCellsTakeNoByte();
    void lamps_data();
    void lamps();
    void untickedRegisterKeepsLamps();
    void shortBlock_data();
    void shortBlock();
    void selectionBeyondCatalogueEndsDecode();
    void selectionSavedDuringTheStream();

    void dashboard_data();
    void dashboard();
    void dashboardHeaderWindow_data();
    void dashboardHeaderWindow();
    void dashboardComputedGauges();
    void dashboardShortBlock();

    void trip_data();
    void trip();
    void tripHeaderWindow_data();
    void tripHeaderWindow();

private:
    std::unique_ptr<TestEnv> env_;
    // Fresh for each row, so a fuel, unit or correction set by one test does not reach the next.
    // Tests change it before they decode, since each decode is handed these preferences.
    std::unique_ptr<UserPreferences> prefs_;
};

void FrameDecodingTest::init()
{
    env_ = std::make_unique<TestEnv>();
    prefs_ = std::make_unique<UserPreferences>();
    // The defaults have to be written before the catalogue is built, and the catalogue call also
    // receives sel.
    QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
    buildEngineCatalogue(*prefs_, sel);
    // Guards the starting point: sel outlives a test, and some tests change its length. 18 is also
    // the size of kDefaultData, so the default frame is found only if this holds.
    QCOMPARE(int(sel.frameLength()), 18);
    // Forgets the selections of the previous test's stream; a test must set one again before it
    // decodes a display or dashboard frame.
    g_stream = {};
    g_live = std::make_unique<LiveValues>();
    markAll();
}

// Undoes init() in reverse, values first and environment last. prefs_ stays until the next init()
// replaces it.
void FrameDecodingTest::cleanup()
{
    g_live.reset();
    env_.reset();
}

void FrameDecodingTest::defaultFrame_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("found");

    QTest::newRow("header at 0") << QByteArray() << true;
    QTest::newRow("after one byte") << QByteArray(1, '\x55') << true;
    // The last place where a header is still looked for: 18 + 2 = 20. One byte further, as in the
    // last row, the block counts as having no frame even though the whole frame is in it.
    QTest::newRow("after the frame length + 2 bytes") << QByteArray(20, '\x55') << true;
    // Neither FF 11 nor FF 13 matches the length 0x12, and the last FF is followed by the real
    // header's FF. The search must go on one byte at a time to find the header at 5.
    QTest::newRow("0xFF not followed by the length") << QByteArray::fromHex("FF11FF13FF") << true;
    QTest::newRow("after the frame length + 3 bytes") << QByteArray(21, '\x55') << false;
}

void FrameDecodingTest::defaultFrame()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, found);
    const QByteArray block = before + frame(kDefaultData, 40);
    const QByteArray copy = block;

    decodeFull(*prefs_, block);

    QCOMPARE(block, copy);
    // Without a header nothing may be written, neither a value nor a lamp, so the previous
    // readings stay on view.
    if (!found) {
        for (int i = 0; i < kCatalogueSize; ++i)
            QCOMPARE(value(i), kUnset);
        for (int j = 0; j < kRegBitCount; ++j)
            QCOMPARE(lamp(j), kUntouched);
        return;
    }
    // The first bytes are 00 40 1E 8C 9B: 64 * 12.5 = 800, 30 * 2 = 60, 140 - 50 = 90 and 155 *
    // 0.08 = 12.4.
    QCOMPARE(value(0), 800.0f);
    QCOMPARE(value(6), 60.0f);
    QCOMPARE(value(3), 90.0f);
    QCOMPARE(value(7), 12.4f);
    QCOMPARE(value(13), 10.0f);
    // The word 00 C8 is 200, in hundredths 2.0. Entry 20 takes no byte of its own: it is worked
    // out from this and the engine speed as 800 * 2.0 / 1200 = 1.33, so the byte after 00 C8
    // belongs to entry 15.
    QCOMPARE(value(12), 2.0f);
    QCOMPARE(value(20), 1.33f);
    QCOMPARE(value(15), 100.0f);
    QCOMPARE(value(8), 0.5f);
    QCOMPARE(value(1), 1.25f);
    QCOMPARE(value(4), 50.0f);
    QCOMPARE(value(14), 20.0f);
    // The last four bytes are 11 82 01 80. 0x11 lights lamps 0 and 4, 0x82 lights lamp 5 and sets
    // the fan to High, 0x01 lights lamp 11, and the top bit of 0x80 gives Lean.
    const QStringList lamps{"On", "Off", "Off", "Off", "On", "On", "Off", "Off", "High", "Off", "Off", "On", "Lean"};
    for (int j = 0; j < kRegBitCount; ++j)
        QCOMPARE(lamp(j), lamps[j]);
}

// The false header is at 0, the real one at 2 and the following one at 22, which is 2 + 20. A
// frame on from the false header, at 20, there is a data byte 01 instead of 0xFF. If the decode
// started at 0, it would take FF 12 for the engine speed and 800 would not come out.
void FrameDecodingTest::strayHeaderIsSkipped()
{
    // A data byte 0xFF followed by a byte equal to the frame length, ahead of the real
    // header: the next header lies a frame after the real one, not after it.
    decodeFull(*prefs_, QByteArray::fromHex("FF12") + frame(kDefaultData) + frame(kDefaultData));
    QCOMPARE(value(0), 800.0f);
    QCOMPARE(value(6), 60.0f);
}

void FrameDecodingTest::singleValue_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<bool>("mph");
    QTest::addColumn<bool>("fahr");
    QTest::addColumn<float>("speedCorrect");
    QTest::addColumn<int>("timingCorrection");
    QTest::addColumn<float>("expected");

    // Short form for rows in km/h and Celsius with a speed factor of 1 and no timing correction;
    // only the fuel can differ.
    const auto row = [](const char *name, int index, const char *hex, float expected, bool diesel = false) {
        QTest::newRow(name) << index << QByteArray::fromHex(hex) << diesel << false << false << 1.0f << 0 << expected;
    };
    // One step is 12.5. Raw 1 gives 12.5 and goes down to 12, raw 3 gives 37.5 and goes up to 38,
    // so a tie goes to the even number; plain rounding up would give 13 in the first row.
    row("RPM 00 01 rounds half to even", 0, "0001", 12.0f);
    row("RPM 00 03 rounds half to even", 0, "0003", 38.0f);
    // 0x8000 is 32768, times 12.5 is 409600. A signed first byte would turn the reading negative.
    row("RPM first byte 0x80 is unsigned", 0, "8000", 409600.0f);
    // Diesel has its own scale: 0x2800 is 10240 and reads 1000, where the petrol step of 12.5
    // would give 128000.
    row("diesel RPM", 0, "2800", 1000.0f, true);
    row("Air Flow G 80 00", 41, "8000", 327.68f);
    row("Air Flow G FF FF", 41, "FFFF", 655.35f);
    row("Fuel Schdl FF FF", 29, "FFFF", 16.0f);
    row("Water Temp 00 Celsius", 3, "00", -50.0f);
    row("Water Temp FF Celsius", 3, "FF", 205.0f);
    row("Battery", 7, "9B", 12.4f);
    row("petrol AAC", 14, "33", 20.0f);
    row("diesel AAC half to even", 14, "03", -94.0f, true);
    row("diesel Fuel Inj", 4, "0A", 2.5f, true);
    row("diesel Spill/V", 5, "0A", 3.75f, true);
    row("diesel A/C Evap", 10, "19", 0.5f, true);
    row("petrol Air Temp", 10, "64", 50.0f);
    row("diesel Inj Tim C/V", 15, "FF", 100.0f, true);
    row("diesel Pump RPM", 19, "2800", 1000.0f, true);
    // Several entries mean different things by fuel, with the same index and another scale. Entry
    // 19 reads a word as 500 * 0.01 = 5.0 on petrol, but as an engine-speed-like value on diesel;
    // entries 10, 33 and 36 also have a row for each fuel.
    row("petrol Injector RH", 19, "01F4", 5.0f);
    row("diesel Baro", 30, "64", 53.3f, true);
    row("diesel Trnsf Temp", 33, "64", 50.0f, true);
    row("petrol EGT RH", 33, "64", 2.0f);
    row("diesel Turbo Bst", 36, "03", 4.0f, true);
    row("diesel Vent Sel", 38, "0A", 3.9f, true);
    row("petrol Waste Gate", 36, "03", 3.0f);
    row("Fuel Level", 37, "64", 4.0f);
    row("EGR half to even", 40, "05", 2.0f);
    row("Pos Count", 28, "FE", 254.0f);

    // The Celsius reading is converted after the offset of 50: -50 * 1.8 + 32 = -58, and at the
    // other end 205 * 1.8 + 32 = 401.
    QTest::newRow("Water Temp 00 Fahrenheit") << 3 << QByteArray::fromHex("00") << false << false << true << 1.0f << 0
                                              << -58.0f;
    QTest::newRow("Water Temp FF Fahrenheit") << 3 << QByteArray::fromHex("FF") << false << false << true << 1.0f << 0
                                              << 401.0f;
    QTest::newRow("second fuel sensor Fahrenheit")
        << 31 << QByteArray::fromHex("33") << false << false << true << 1.0f << 0 << 33.8f;
    // The byte counts steps of 2 km/h, so 50 is 100 km/h, and 100 / 1.6 = 62.5 mph.
    QTest::newRow("Speed 50 mph") << 6 << QByteArray::fromHex("32") << false << true << false << 1.0f << 0 << 62.5f;
    QTest::newRow("Speed 50 km/h corrected")
        << 6 << QByteArray::fromHex("32") << false << false << false << 1.1f << 0 << 110.0f;
    // The correction and the conversion both apply: 100 * 1.1 = 110, and 110 / 1.6 = 68.75, kept
    // to one decimal as 68.8.
    QTest::newRow("Speed 50 mph corrected")
        << 6 << QByteArray::fromHex("32") << false << true << false << 1.1f << 0 << 68.8f;
    // Petrol timing is 110 minus the byte, with the correction added: 110 - 200 - 5 = -95.
    QTest::newRow("petrol timing corrected")
        << 13 << QByteArray::fromHex("C8") << false << false << false << 1.0f << -5 << -95.0f;
    // Bytes 3 and 5 share one result, which fits halves rounded to even: 1.5 and 2.5 both become
    // 2, and 2 - 96 = -94. Rounding halves up would set the two rows apart.
    QTest::newRow("diesel timing 3") << 13 << QByteArray::fromHex("03") << true << false << false << 1.0f << 0 << -94.0f;
    QTest::newRow("diesel timing 5") << 13 << QByteArray::fromHex("05") << true << false << false << 1.0f << 0 << -94.0f;
    QTest::newRow("diesel timing corrected")
        << 13 << QByteArray::fromHex("05") << true << false << false << 1.0f << 3 << -91.0f;
}

void FrameDecodingTest::singleValue()
{
    QFETCH(int, index);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, diesel);
    QFETCH(bool, mph);
    QFETCH(bool, fahr);
    QFETCH(float, speedCorrect);
    QFETCH(int, timingCorrection);
    QFETCH(float, expected);
    prefs_->setDiesel(diesel);
    prefs_->setMph(mph);
    prefs_->setFahrenheit(fahr);
    prefs_->setSpeedCorrection(speedCorrect);
    prefs_->setTimingCorrection(std::int16_t(timingCorrection));
    // The byte after the value belongs to the next cell: it shows that the value used only its own bytes.
    selectOnly({index, 35}, int(bytes.size()) + 1);

    // The frame length is the value's bytes plus one for entry 35, and the header adds two more;
    // doubling bytes + 3 gives the padded size.
    decodeFull(*prefs_, frame(bytes + char(0x2A), 2 * (bytes.size() + 3)));

    QCOMPARE(value(index), expected);
    // 0x2A is 42. A value that took one byte too many or too few would leave something else here.
    QCOMPARE(value(35), 42.0f);
}

// On petrol entry 12 takes a word, on diesel one byte: 0x64 reads 2.0 and the next byte, 0x9B, is
// already the battery at 12.4. Taking a word here would swallow the battery byte.
void FrameDecodingTest::dieselInjectorTakesOneByte()
{
    prefs_->setDiesel(true);
    selectOnly({12, 7}, 2);
    decodeFull(*prefs_, frame(QByteArray::fromHex("649B"), 8));
    QCOMPARE(value(12), 2.0f);
    QCOMPARE(value(7), 12.4f);
}

// The duty cycle comes first in the cells, so it has to wait for inputs that are decoded after it.
// The new values give 800 * 2.0 / 1200 = 1.33, the stored ones would give 1200 * 3.0 / 1200 = 3.0.
// The second decode shows that the result does not depend on what the first left behind.
void FrameDecodingTest::dutyCycleUsesValuesAsTheyStand()
{
    // Duty cycle in cell 0, RPM and injector after it: this frame's values, not those stored before.
    selectOnly({20, 0, 12}, 4);
    g_live->setValue(0, 1200.0f);
    g_live->setValue(12, 3.0f);
    const QByteArray block = frame(QByteArray::fromHex("004000C8"), 12);

    decodeFull(*prefs_, block);
    QCOMPARE(value(20), 1.33f);
    QCOMPARE(value(0), 800.0f);
    QCOMPARE(value(12), 2.0f);

    decodeFull(*prefs_, block);
    QCOMPARE(value(20), 1.33f);
}

// Entry 21 pairs the engine speed with entry 19: 0x0060 is 1200 and 0x01F4 is 5.0, so 1200 * 5.0 /
// 1200 = 5.0. Entry 20 needs entry 12 instead.
void FrameDecodingTest::dutyCycleRightHand()
{
    selectOnly({0, 19, 21, 20}, 4);
    g_live->setValue(12, 0.0f);
    decodeFull(*prefs_, frame(QByteArray::fromHex("006001F4"), 12));
    QCOMPARE(value(21), 5.0f);
    // Its injector is not streamed: no reading, not a product with the 0 stored before.
    QVERIFY(std::isnan(value(20)));
}

void FrameDecodingTest::dutyCycleWithoutItsInputs_data()
{
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("no injector") << QList<int>{0, 20} << QByteArray::fromHex("0183");
    QTest::newRow("no RPM") << QList<int>{12, 20} << QByteArray::fromHex("00C8");
    QTest::newRow("neither") << QList<int>{20, 3} << QByteArray::fromHex("8C");
    // Entry 12 is in the frame but is the input of entry 20, so it must not stand in for the
    // missing entry 19.
    QTest::newRow("right hand without its injector") << QList<int>{0, 12, 21} << QByteArray::fromHex("018300C8");
}
// Both inputs of a duty cycle have to come from the same frame; if one is missing the reading is
// NaN. The stored 4838 and 2.5 would otherwise give a believable 10.08. The decode still reports
// success, as the frame itself was complete.
void FrameDecodingTest::dutyCycleWithoutItsInputs()
{
    QFETCH(QList<int>, cells);
    QFETCH(QByteArray, data);
    // Values another window or an earlier frame left behind are not this frame's reading.
    g_live->setValue(0, 4838.0f);
    g_live->setValue(12, 2.5f);
    g_live->setValue(19, 2.5f);
    selectOnly(cells, int(data.size()));
    QVERIFY(decodeFull(*prefs_, frame(data, 2 * (int(data.size()) + 2))));
    const int duty = cells.contains(21) ? 21 : 20;
    QVERIFY2(std::isnan(value(duty)), qPrintable(QString::number(value(duty))));
}

// Entry 24 is filled from the argument, not the frame, and takes no byte: the one data byte goes
// to entry 3 behind it. The frame length is therefore 1 although two cells are chosen.
void FrameDecodingTest::wideBandCopied()
{
    selectOnly({24, 3}, 1);
    decodeFull(*prefs_, frame(QByteArray::fromHex("8C"), 6));
    // Nothing from the wide-band link yet: no ratio, rather than a number that was never read.
    QVERIFY(std::isnan(value(24)));
    QCOMPARE(value(3), 90.0f);
    // The controller's current ratio.
    decodeFull(*prefs_, frame(QByteArray::fromHex("8C"), 6), 14.7f);
    QCOMPARE(value(24), 14.7f);
}

// Entries 25 to 27 neither use a byte nor get a value, so the byte after 0x8C goes straight to
// entry 7. selectOnly() relies on this for its filler.
void FrameDecodingTest::hicasCellsTakeNoByte()
{
    selectOnly({3, 25, 26, 27, 7}, 2);
    decodeFull(*prefs_, frame(QByteArray::fromHex("8C9B"), 8));
    QCOMPARE(value(3), 90.0f);
    QCOMPARE(value(25), kUnset);
    QCOMPARE(value(26), kUnset);
    QCOMPARE(value(27), kUnset);
    QCOMPARE(value(7), 12.4f);
}

void FrameDecodingTest::lamps_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<int>("firstLamp");
    QTest::addColumn<QStringList>("texts");

    // The lamp order runs from bit 4 down to bit 0, so 0x11 lights the first and the last of the
    // five.
    QTest::newRow("0x13 bits 4 and 0") << 0 << 0x11 << false << 0 << QStringList{"On", "Off", "Off", "Off", "On"};
    QTest::newRow("0x13 upper bits ignored") << 0 << 0xEE << false << 0 << QStringList{"Off", "On", "On", "On", "Off"};
    QTest::newRow("0x13 power steering written on diesel too")
        << 0 << 0x08 << true << 0 << QStringList{"Off", "On", "Off", "Off", "Off"};
    // The two low bits together make one lamp text: 2 is High, 1 is Low, and both 0 and 3 read
    // Off.
    QTest::newRow("0x1E fan both bits") << 1 << 0x03 << false << 5 << QStringList{"Off", "Off", "Off", "On"};
    QTest::newRow("0x1E fan high") << 1 << 0x02 << false << 5 << QStringList{"Off", "Off", "Off", "High"};
    QTest::newRow("0x1E fan low") << 1 << 0x01 << false << 5 << QStringList{"Off", "Off", "Off", "Low"};
    QTest::newRow("0x1E fan off, relays on") << 1 << 0xFC << false << 5 << QStringList{"On", "On", "On", "Off"};
    // Lamps 9, 10 and 11 follow bits 7, 5 and 0 of this byte; the rows with 0x5E and 0x20 show
    // that the bits in between have no effect.
    QTest::newRow("0x1F decel cut written on petrol too") << 2 << 0x81 << false << 9 << QStringList{"On", "Off", "On"};
    QTest::newRow("0x1F ignored bits") << 2 << 0x5E << false << 9 << QStringList{"Off", "Off", "Off"};
    QTest::newRow("0x1F bit 5") << 2 << 0x20 << true << 9 << QStringList{"Off", "On", "Off"};
    // Only the top bit counts, but its wording depends on the fuel: Lean or Rich on petrol, On or
    // Off on diesel.
    QTest::newRow("0x21 petrol lean") << 3 << 0x80 << false << 12 << QStringList{"Lean"};
    QTest::newRow("0x21 petrol rich") << 3 << 0x7F << false << 12 << QStringList{"Rich"};
    QTest::newRow("0x21 diesel on") << 3 << 0x80 << true << 12 << QStringList{"On"};
    QTest::newRow("0x21 diesel off") << 3 << 0x7F << true << 12 << QStringList{"Off"};
}

void FrameDecodingTest::lamps()
{
    QFETCH(int, reg);
    QFETCH(int, byte);
    QFETCH(bool, diesel);
    QFETCH(int, firstLamp);
    QFETCH(QStringList, texts);
    prefs_->setDiesel(diesel);
    selectOnly({}, 1);
    // The ticks follow the twelve cells, so register 0 is at place 12 and register 3 at place 15.
    // With just one ticked, the single data byte is that register's.
    sel.gaugeSelection()[std::size_t(12 + reg)] = 1;

    decodeFull(*prefs_, frame(QByteArray(1, char(byte)), 6));

    for (int j = 0; j < kRegBitCount; ++j) {
        // Lamps outside the register's own range must keep their mark, so a byte that spills over
        // into a neighbouring register's lamps fails the test.
        const int t = j - firstLamp;
        QCOMPARE(lamp(j), t >= 0 && t < texts.size() ? texts[t] : kUntouched);
    }
}

// An unticked register sends no byte. If the 2 at place 14 counted as a tick, 0x80 would be read
// for lamps 9 to 11 and lamp 12 would get no byte.
void FrameDecodingTest::untickedRegisterKeepsLamps()
{
    // 0x1E and 0x21 only: their bytes follow each other, the other lamps stay.
    selectOnly({}, 2);
    sel.gaugeSelection()[13] = 1;
    sel.gaugeSelection()[14] = 2; // only 1 counts as ticked
    sel.gaugeSelection()[15] = 1;
    decodeFull(*prefs_, frame(QByteArray::fromHex("0280"), 8));
    QCOMPARE(lamp(8), QStringLiteral("High"));
    QCOMPARE(lamp(12), QStringLiteral("Lean"));
    for (int j : {0, 1, 2, 3, 4, 9, 10, 11})
        QCOMPARE(lamp(j), kUntouched);
}

void FrameDecodingTest::shortBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QList<int>>("written");

    QTest::newRow("empty") << QByteArray() << QList<int>{};
    QTest::newRow("header byte only") << QByteArray::fromHex("FF") << QList<int>{};
    QTest::newRow("header, no data") << QByteArray::fromHex("FF12") << QList<int>{};
    // Half a word is no reading: the single byte 00 must not be completed with something from
    // beyond the block.
    QTest::newRow("ends inside the RPM word") << QByteArray::fromHex("FF1200") << QList<int>{};
    QTest::newRow("ends after the speed") << QByteArray::fromHex("FF1200401E") << QList<int>{0, 6};
    // 2 header bytes and 14 data bytes cover all twelve cells, entry 20 included without a byte of
    // its own, and stop just before the first register.
    QTest::newRow("ends before the switch bytes") << frame(kDefaultData).left(16) << QList<int>{0, 6, 3, 7, 13, 12, 20, 15, 8, 1, 4, 14};
    QTest::newRow("junk, then part of a frame") << QByteArray(19, '\x55') + QByteArray::fromHex("FF1200401E8C")
                                                << QList<int>{0, 6, 3};
}

// Cells are decoded in order up to the first one whose bytes are missing; what was read before it
// is kept, the rest keeps its mark. In the row that ends after the speed, entry 20 must not be
// written either, although the engine speed is known.
void FrameDecodingTest::shortBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(QList<int>, written);
    decodeFull(*prefs_, block);
    for (int i = 0; i < kCatalogueSize; ++i)
        QCOMPARE(value(i) != kUnset, written.contains(i));
    for (int j = 0; j < kRegBitCount; ++j)
        QCOMPARE(lamp(j), kUntouched);
}

// How many bytes the unknown entry 42 takes cannot be told, so everything after it is in doubt.
// Entry 3 before it is kept, while entry 7 and the ticked register stay unwritten although their
// bytes are in the block.
void FrameDecodingTest::selectionBeyondCatalogueEndsDecode()
{
    selectOnly({3, 42, 7}, 3);
    sel.gaugeSelection()[12] = 1;
    decodeFull(*prefs_, frame(QByteArray::fromHex("8C9B11"), 10));
    QCOMPARE(value(3), 90.0f);
    QCOMPARE(value(7), kUnset);
    QCOMPARE(lamp(0), kUntouched);
}

void FrameDecodingTest::selectionSavedDuringTheStream()
{
    // The stream asked for the default cells; then cell 0 becomes Battery and cell 1 Water
    // Temperature in the settings. The stream's frames still carry RPM and speed first.
    SharedData &d = shared();
    g_stream.setDisplay(sel.gaugeSelection(), sel.frameLength());
    sel.gaugeSelection()[0] = 7;
    sel.gaugeSelection()[1] = 3;
    sel.setFrameLength(16);
    // Calls the decoder directly, since decodeFull() would hand the changed selection to the
    // stream and undo the case under test. A decode by sel would look for the length 16 and not
    // find the header 0x12.
    decoding::getFullData(frame(kDefaultData, 40), g_stream, *g_live, decoding::kNoWideBandRatio, *prefs_);
    QCOMPARE(value(0), 800.0f);
    QCOMPARE(value(6), 60.0f);
    QCOMPARE(value(7), 12.4f);

    // The same for the dashboard: the stream asked for entries 7 and 3, two bytes, and then sel
    // changes. The marks are set again so that entry 12, chosen only in sel, can be seen to stay
    // unwritten.
    g_stream.setDash({7, 3}, 2);
    sel.dashSelection() = {0, 12};
    sel.setDashFrameLength(4);
    markAll();
    decoding::getDashData(frame(QByteArray::fromHex("0050289B8C"), 14), g_stream, *g_live, decoding::kNoWideBandRatio, *prefs_);
    QCOMPARE(value(0), 1000.0f);
    QCOMPARE(value(7), 12.4f);
    QCOMPARE(value(3), 90.0f);
    QCOMPARE(value(12), kUnset);
}

void FrameDecodingTest::dashboard_data()
{
    QTest::addColumn<QList<int>>("gauges");
    QTest::addColumn<int>("dashFrameLen");
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<bool>("mph");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<int>>("entries");
    QTest::addColumn<QList<float>>("values");

    // The data begins with the engine speed word and the speed byte, and the gauges follow; the
    // default gauges ask for the same two again. 0x0050 is 80 * 12.5 = 1000 and 0x28 is 40 * 2 =
    // 80.
    QTest::newRow("default petrol") << QList<int>{0, 6} << 3 << false << false << QByteArray::fromHex("005028005028")
                                    << QList<int>{0, 6} << QList<float>{1000.0f, 80.0f};
    QTest::newRow("default diesel") << QList<int>{0, 6} << 3 << true << false << QByteArray::fromHex("280028280028")
                                    << QList<int>{0, 6} << QList<float>{1000.0f, 80.0f};
    QTest::newRow("mph") << QList<int>{0, 6} << 3 << false << true << QByteArray::fromHex("005032005032")
                         << QList<int>{0, 6} << QList<float>{1000.0f, 62.5f};
    QTest::newRow("engine speed first byte 0x80") << QList<int>{0, 6} << 3 << false << false
                                                  << QByteArray::fromHex("800028800028") << QList<int>{0}
                                                  << QList<float>{409600.0f};
    QTest::newRow("water temp and air flow") << QList<int>{3, 1} << 3 << false << false
                                             << QByteArray::fromHex("0050288C00FA") << QList<int>{0, 6, 3, 1}
                                             << QList<float>{1000.0f, 80.0f, 90.0f, 1.25f};
    // The first three bytes give 800 and 80, then 00 C8 gives 2.0. Entry 20 adds no byte, so the
    // gauge length stays 2, and takes its engine speed from the front of the frame: 800 * 2.0 /
    // 1200 = 1.33.
    QTest::newRow("injector then duty cycle") << QList<int>{12, 20} << 2 << false << false
                                              << QByteArray::fromHex("00402800C8") << QList<int>{0, 6, 12, 20}
                                              << QList<float>{800.0f, 80.0f, 2.0f, 1.33f};
    QTest::newRow("duty cycle without its injector")
        << QList<int>{20, 3} << 1 << false << false << QByteArray::fromHex("0040288C")
        << QList<int>{0, 6, 20, 3} << QList<float>{800.0f, 80.0f, std::numeric_limits<float>::quiet_NaN(), 90.0f};
}

void FrameDecodingTest::dashboard()
{
    QFETCH(QList<int>, gauges);
    QFETCH(int, dashFrameLen);
    QFETCH(bool, diesel);
    QFETCH(bool, mph);
    QFETCH(QByteArray, data);
    QFETCH(QList<int>, entries);
    QFETCH(QList<float>, values);
    SharedData &d = shared();
    sel.dashSelection() = {std::uint8_t(gauges[0]), std::uint8_t(gauges[1])};
    sel.setDashFrameLength(std::uint8_t(dashFrameLen));
    prefs_->setDiesel(diesel);
    prefs_->setMph(mph);

    // The frame holds the gauge bytes, three for the two speeds and two for the header, hence
    // dashFrameLen + 5, doubled.
    decodeDash(*prefs_, frame(data, 2 * (dashFrameLen + 5)));

    // QCOMPARE takes two NaN floats as equal, which the row with the missing injector depends on.
    for (int n = 0; n < entries.size(); ++n)
        QCOMPARE(value(entries[n]), values[n]);
    // A dashboard frame carries no switch registers, so no lamp may change.
    for (int j = 0; j < kRegBitCount; ++j)
        QCOMPARE(lamp(j), kUntouched);
}

void FrameDecodingTest::dashboardHeaderWindow_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("found");
    QTest::newRow("at 0") << 0 << true;
    QTest::newRow("at 8, the last place") << 8 << true;
    QTest::newRow("at 9") << 9 << false;
}

// The last place is the gauge length plus 5, here 3 + 5 = 8. The block is not padded and still
// holds the full frame at 9, so it is the place of the header alone that rules it out.
void FrameDecodingTest::dashboardHeaderWindow()
{
    QFETCH(int, position);
    QFETCH(bool, found);
    QCOMPARE(int(sel.dashFrameLength()), 3);
    decodeDash(*prefs_, QByteArray(position, '\x55') + frame(QByteArray::fromHex("005028005028")));
    QCOMPARE(value(0), found ? 1000.0f : kUnset);
    QCOMPARE(value(6), found ? 80.0f : kUnset);
}

// Neither gauge takes a byte, so the gauge length is 0 and the frame is just the two speeds:
// 0x0060 gives 1200 and 0x28 gives 80. With the stored injector time entry 20 would show 1200 *
// 2.5 / 1200 = 2.5.
void FrameDecodingTest::dashboardComputedGauges()
{
    SharedData &d = shared();
    sel.dashSelection() = {20, 24};
    sel.setDashFrameLength(0);
    g_live->setValue(12, 2.5f);
    decodeDash(*prefs_, frame(QByteArray::fromHex("006028"), 10), 14.7f);
    QCOMPARE(value(0), 1200.0f);
    QCOMPARE(value(6), 80.0f);
    // The injector is on neither gauge: the 2.5 another window left is no reading of this frame.
    QVERIFY(std::isnan(value(20)));
    QCOMPARE(value(24), 14.7f);
}

void FrameDecodingTest::dashboardShortBlock()
{
    // The header and the engine speed are there, the speed byte is not: the value already read is
    // kept.
    decodeDash(*prefs_, QByteArray::fromHex("FF060050"));
    QCOMPARE(value(0), 1000.0f);
    QCOMPARE(value(6), kUnset);

    markAll();
    // An entry beyond the catalogue on the first gauge ends the decode only there; the two speeds
    // come first and are still written.
    sel.dashSelection()[0] = 42;
    decodeDash(*prefs_, frame(QByteArray::fromHex("005028005028"), 16));
    QCOMPARE(value(0), 1000.0f);
    QCOMPARE(value(6), 80.0f);
}

// The trip layout is fixed at five bytes: engine speed word, injector word, speed byte. 00 50 01
// 2C 28 gives 1000, 300 * 0.01 = 3.0 and 80.
void FrameDecodingTest::trip_data()
{
    QTest::addColumn<bool>("mph");
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<float>("speedCorrect");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<float>>("values");

    QTest::newRow("km/h") << false << false << 1.0f << QByteArray::fromHex("0050012C28")
                          << QList<float>{1000.0f, 3.0f, 80.0f};
    // Unlike the display and the dashboard, the trip keeps km/h whatever unit is chosen, but it
    // does apply the speed correction: 80 * 1.1 = 88 in the next row.
    QTest::newRow("mph still stores km/h") << true << false << 1.0f << QByteArray::fromHex("0050012C28")
                                           << QList<float>{1000.0f, 3.0f, 80.0f};
    QTest::newRow("speed correction") << false << false << 1.1f << QByteArray::fromHex("0050012C28")
                                      << QList<float>{1000.0f, 3.0f, 88.0f};
    // 32768 * 12.5 = 409600, the petrol scale, even with diesel set.
    QTest::newRow("engine speed has no diesel rule") << false << true << 1.0f << QByteArray::fromHex("8000012C28")
                                                     << QList<float>{409600.0f, 3.0f, 80.0f};
}

void FrameDecodingTest::trip()
{
    QFETCH(bool, mph);
    QFETCH(bool, diesel);
    QFETCH(float, speedCorrect);
    QFETCH(QByteArray, data);
    QFETCH(QList<float>, values);
    prefs_->setMph(mph);
    prefs_->setDiesel(diesel);
    prefs_->setSpeedCorrection(speedCorrect);

    // No stream selection is passed, because the layout does not depend on one. The padded size is
    // (5 + 2) * 2 = 14.
    decoding::getTripData(frame(data, 14), *g_live, *prefs_);

    QCOMPARE(value(0), values[0]);
    QCOMPARE(value(12), values[1]);
    QCOMPARE(value(6), values[2]);
}

void FrameDecodingTest::tripHeaderWindow_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QList<int>>("written");
    const QByteArray trip = frame(QByteArray::fromHex("0050012C28"));
    // The header may start as late as 5 + 2 = 7; at 8 nothing is written although the frame is
    // complete.
    QTest::newRow("at 7, the last place") << QByteArray(7, '\x55') + trip << QList<int>{0, 12, 6};
    QTest::newRow("at 8") << QByteArray(8, '\x55') + trip << QList<int>{};
    // Six bytes are the header and both words. The speed byte is missing, so entry 6 keeps its
    // mark.
    QTest::newRow("cut after the injector time") << trip.left(6) << QList<int>{0, 12};
}

void FrameDecodingTest::tripHeaderWindow()
{
    QFETCH(QByteArray, block);
    QFETCH(QList<int>, written);
    decoding::getTripData(block, *g_live, *prefs_);
    for (int i = 0; i < kCatalogueSize; ++i)
        QCOMPARE(value(i) != kUnset, written.contains(i));
}

QTEST_GUILESS_MAIN(FrameDecodingTest)
#include "tst_frame_decoding.moc"

