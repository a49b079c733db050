/*
 * Checks the byte lists that the requests functions put on the link's chain for the display, the
 * dashboard and the trip, and the checks that tell whether the selected gauges are supported. Most
 * tests build the catalogue from preferences and stored settings, which fills the selections, then
 * change single selections or support flags and compare the resulting list or verdict. The
 * selections and the shared catalogue outlive a test, so tests that depend on them build them
 * anew, while the environment and link are replaced for every row.
 */
#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "params/SharedData.h"
#include "params/LiveValues.h"
#include "params/StreamSelection.h"
#include "display/RequestList.h"
#include "link/EcuLink.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/SettingsStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTest>
#include <memory>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

// The size is passed explicitly because the lists begin with a 00 byte, which would otherwise end
// the text at once.
QByteArray list(const std::vector<std::uint8_t> &regs)
{
    return QByteArray(reinterpret_cast<const char *>(regs.data()), qsizetype(regs.size()));
}

// Call it after the catalogue is built, and before clearing single entries; it sets every flag and
// would undo them.
void markAllSupported()
{
    for (GaugeInfo &g : shared().catalogue())
        g.setIsValid(true);
    for (RegInfo &bit : shared().registerBits())
        bit.isValid = true;
}

} // namespace

class RequestListTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void displayList_data();
    void displayList();
    void flagTwoIsOff();
    void refusedList_data();
    void refusedList();
    void gaugesValid_data();
    void gaugesValid();
    void dashList();
    void dashValid();
    void tripList();
    void nothingLoggedWhileLogClosed();

private:
    std::unique_ptr<TestEnv> env_;
    std::unique_ptr<EcuLink> link_;
    StreamSelection stream_;
    LiveValues live_;
};

// Runs before each data row. The environment comes first, then the defaults written into it, then
// the link.
void RequestListTest::init()
{
    env_ = std::make_unique<TestEnv>();
    QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
    link_ = std::make_unique<EcuLink>();
    // Starts from an empty stream selection, so nothing set by an earlier row carries over.
    stream_ = {};
    // A debug log would land in this folder, which is where nothingLoggedWhileLogClosed() looks.
    link_->linkPort().setDebugFolder(env_->folder());
}

// Takes down in reverse order, so the link goes while the environment its debug folder belongs to
// still exists.
void RequestListTest::cleanup()
{
    link_.reset();
    env_.reset();
}

void RequestListTest::displayList_data()
{
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<QStringList>("settingKeys");
    QTest::addColumn<QStringList>("settingValues");
    QTest::addColumn<QByteArray>("expected");

    // fromHex() skips blanks, so the gap only sets the switch bytes apart. This list has 18 bytes,
    // the last four being the ticked switch registers 13, 1E, 1F and 21.
    QTest::newRow("default petrol") << false << QStringList() << QStringList()
                                    << QByteArray::fromHex("00010B080C1614151A0D0405091713 1E1F21");
    // Byte 14 drops out and 15 stays, giving 17 bytes.
    QTest::newRow("default diesel: one injector byte")
        << true << QStringList() << QStringList() << QByteArray::fromHex("00010B080C16151A0D04050917131E1F21");
    QTest::newRow("only 1E and 21 ticked")
        << false << QStringList{"Register13", "Register1F"} << QStringList{"0", "0"}
        << QByteArray::fromHex("00010B080C1614151A0D04050917 1E21");
    // Cell 2 now asks for parameter 0, so its 08 gives way to a second 00 01: 18 - 1 + 2 = 19
    // bytes. Duplicates are kept, not merged.
    QTest::newRow("one parameter in two cells is listed twice")
        << false << QStringList{"Gauge2"} << QStringList{"0"}
        << QByteArray::fromHex("00010B00010C1614151A0D04050917131E1F21");
}

void RequestListTest::displayList()
{
    QFETCH(bool, diesel);
    QFETCH(QStringList, settingKeys);
    QFETCH(QStringList, settingValues);
    QFETCH(QByteArray, expected);
    for (int i = 0; i < settingKeys.size(); ++i)
        settings::write("Setup", settingKeys[i], settingValues[i]);
    UserPreferences prefs;
    prefs.setDiesel(diesel);
    buildEngineCatalogue(prefs, sel);
    // A leftover byte that no expected list contains; it shows that the list is replaced, not
    // added to.
    link_->chain().requestList() = {0xAA};

    QVERIFY(requests::iniFullData(*link_, sel, stream_, live_));
    // The frame length must equal the number of requested bytes, since a mismatch makes the list
    // be refused.
    QCOMPARE(int(sel.frameLength()), int(expected.size()));
    QCOMPARE(list(link_->chain().requestList()).toHex(' '), expected.toHex(' '));
}

// Slots 12 to 15 hold the flags for 13, 1E, 1F and 21, and only the value 1 switches one on. With
// 2 in slot 13, byte 1E is left out, and the length is set by hand to 18 - 1 = 17 so that the list
// is still accepted.
void RequestListTest::flagTwoIsOff()
{
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    sel.gaugeSelection()[13] = 2;
    sel.setFrameLength(17);
    QVERIFY(requests::iniFullData(*link_, sel, stream_, live_));
    QCOMPARE(list(link_->chain().requestList()).toHex(' '), QByteArray::fromHex("00010B080C1614151A0D04050917 131F21").toHex(' '));
}

void RequestListTest::refusedList_data()
{
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<int>("frameLen");

    // Entry 20 is computed and asks for no byte itself. Twelve of them with no switches give an
    // empty list whose length of 0 agrees, so the emptiness alone causes the refusal.
    const QList<int> computed(12, 20);
    QTest::newRow("only computed cells, no switches") << computed << QList<int>{0, 0, 0, 0} << 0;
    QTest::newRow("frame length from another selection")
        << QList<int>{0, 6, 3, 7, 13, 12, 20, 15, 8, 1, 4, 14} << QList<int>{1, 1, 1, 1} << 16;
    // Entry 42 lies past the end, whereas 41 is used as an existing entry in gaugesValid_data().
    QTest::newRow("cell beyond the catalogue")
        << QList<int>{0, 6, 3, 7, 13, 12, 20, 15, 8, 1, 4, 42} << QList<int>{1, 1, 1, 1} << 17;
}

// A list that cannot be streamed is not handed to the chain, and no stale list is left behind.
void RequestListTest::refusedList()
{
    QFETCH(QList<int>, cells);
    QFETCH(QList<int>, flags);
    QFETCH(int, frameLen);
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    SharedData &d = shared();
    for (int i = 0; i < 12; ++i)
        sel.gaugeSelection()[std::size_t(i)] = std::uint8_t(cells[i]);
    for (int k = 0; k < 4; ++k)
        sel.gaugeSelection()[std::size_t(12 + k)] = std::uint8_t(flags[k]);
    sel.setFrameLength(std::uint8_t(frameLen));
    // A stale list is planted so that finding it empty afterwards proves the refusal cleared it.
    link_->chain().requestList() = {0x00, 0x01};

    QVERIFY(!requests::iniFullData(*link_, sel, stream_, live_));
    QVERIFY(link_->chain().requestList().empty());
}

void RequestListTest::gaugesValid_data()
{
    // -1 leaves all entries supported. The bit numbers below belong to the registers in groups: 0
    // to 4 for 0x13, 5 to 8 for 0x1E, 9 to 11 for 0x1F and 12 for 0x21.
    QTest::addColumn<int>("invalidEntry");
    QTest::addColumn<QList<int>>("invalidBits");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<bool>("expected");

    QTest::newRow("all supported") << -1 << QList<int>{} << QList<int>{1, 1, 1, 1} << true;
    QTest::newRow("0x1F not answered, 0x13 answered")
        << -1 << QList<int>{9, 10, 11} << QList<int>{1, 1, 1, 1} << false;
    // The same missing bits would matter if the first flag were 1; an unticked register is not
    // held against the selection.
    QTest::newRow("0x13 unsupported but not ticked")
        << -1 << QList<int>{0, 1, 2, 3, 4} << QList<int>{0, 1, 1, 1} << true;
    QTest::newRow("0x21 unsupported and ticked") << -1 << QList<int>{12} << QList<int>{0, 0, 0, 1} << false;
    QTest::newRow("0x1E unsupported and ticked") << -1 << QList<int>{5, 6, 7, 8} << QList<int>{0, 1, 0, 0}
                                                 << false;
    // All switches are off here, so only the cell can bring about the result.
    QTest::newRow("a shown parameter unsupported") << 13 << QList<int>{} << QList<int>{0, 0, 0, 0} << false;
    QTest::newRow("the duty cycle cell unsupported") << 20 << QList<int>{} << QList<int>{0, 0, 0, 0} << false;
    QTest::newRow("an unshown parameter unsupported") << 41 << QList<int>{} << QList<int>{1, 1, 1, 1} << true;
}

void RequestListTest::gaugesValid()
{
    QFETCH(int, invalidEntry);
    QFETCH(QList<int>, invalidBits);
    QFETCH(QList<int>, flags);
    QFETCH(bool, expected);
    // The order matters: build, mark everything supported, then take away what the row names.
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    markAllSupported();
    SharedData &d = shared();
    if (invalidEntry >= 0)
        d.catalogue()[std::size_t(invalidEntry)].setIsValid(false);
    for (int bit : invalidBits)
        d.registerBits()[std::size_t(bit)].isValid = false;
    for (int k = 0; k < 4; ++k)
        sel.gaugeSelection()[std::size_t(12 + k)] = std::uint8_t(flags[k]);

    QCOMPARE(requests::checkGaugesValid(sel), expected);
}

void RequestListTest::dashList()
{
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    // This counts only what the two gauges ask for, 00 01 and 0B. The list is three bytes longer
    // because engine and road speed are requested in any case, even when that repeats them.
    QCOMPARE(int(sel.dashFrameLength()), 3);
    QVERIFY(requests::buildDashList(*link_, sel, stream_, live_));
    QCOMPARE(list(link_->chain().requestList()).toHex(' '), QByteArray::fromHex("00010B00010B").toHex(' '));

    // Two computed gauges: only engine and road speed are requested.
    settings::write("Dashboard", "Gauge0", "20");
    settings::write("Dashboard", "Gauge1", "24");
    // Stored gauge choices reach the selections only through a new build.
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    QCOMPARE(int(sel.dashFrameLength()), 0);
    QVERIFY(requests::buildDashList(*link_, sel, stream_, live_));
    QCOMPARE(list(link_->chain().requestList()).toHex(' '), QByteArray::fromHex("00010B").toHex(' '));

    // The previous call left 00 01 0B on the chain, so the empty list below shows that a refusal
    // clears it.
    sel.dashSelection()[1] = 42;
    QVERIFY(!requests::buildDashList(*link_, sel, stream_, live_));
    QVERIFY(link_->chain().requestList().empty());
}

void RequestListTest::dashValid()
{
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    markAllSupported();
    QVERIFY(requests::checkDashValid(sel));
    shared().catalogue()[6].setIsValid(false);
    QVERIFY(!requests::checkDashValid(sel));
    // Restored first, so that the entry number 42 is the only reason left for the next refusal.
    shared().catalogue()[6].setIsValid(true);
    sel.dashSelection()[0] = 42;
    QVERIFY(!requests::checkDashValid(sel));
}

// The trip list is fixed: it takes only the link and needs neither catalogue nor selections.
void RequestListTest::tripList()
{
    requests::buildTripList(*link_);
    QCOMPARE(list(link_->chain().requestList()).toHex(' '), QByteArray::fromHex("000114150B").toHex(' '));
}

// Building a list must not open the debug log or create its file when logging is closed; the list
// itself is still built.
void RequestListTest::nothingLoggedWhileLogClosed()
{
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    QVERIFY(!link_->linkPort().debugLog().isOpen());
    QVERIFY(requests::iniFullData(*link_, sel, stream_, live_));
    QVERIFY(QDir(env_->folder()).entryList({"*.log"}, QDir::Files).isEmpty());
}

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(RequestListTest)
#include "tst_request_list.moc"

