/*
 * Tests the map tracer from its address tables and cell arithmetic up to a full run against a
 * simulated ECU. The lower tests call the pure functions directly, then feed single byte blocks to
 * the chain's states with a stub in place of the window. The middle tests drive the real dialog
 * and window by hand, with a link that has no unit behind it. The last two start the tracer as the
 * program does: connect, open the window, confirm the addresses, read both scales and the map,
 * then trace until the window closes. The order in a map read is fixed: 16 RPM scale bytes, 16 TP
 * scale bytes, 256 map bytes, then the trace.
 */
#include "app/LinkNotices.h"
#include "app/EngineFunctions.h"
#include "app/StartupSettings.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/WindowsByName.h"
#include "tools/MapGrid.h"
#include "tools/MapPresets.h"
#include "tools/MapTraceStates.h"
#include "tools/ui/MapPresetsDialog.h"
#include "tools/ui/MapTraceWindow.h"
#include "params/WideBandReadings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace mappresets;
using Texts = QList<QString>;

namespace {

// Spaces are only there to make the rows readable; they are removed before decoding, so "00 CF"
// becomes the two bytes 00 and CF.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
// A map read's block: its frame, proven by the next header.
QByteArray mapFrame(int b) { return QByteArray("\xFF\x01", 2) + char(b) + QByteArray("\xFF\x01", 2); }
// One trace frame as the chain hands it to the window: header, speed high byte, speed low byte,
// throttle. Unlike mapFrame it carries no following header, because the kTraceStream state has
// already confirmed the frame by then.
QByteArray traceFrame(int hi, int lo, int tp) { return QByteArray("\xFF\x03", 2) + char(hi) + char(lo) + char(tp); }

// Turns a test row into the fixed array that check() takes. QList::value gives an empty string for
// an index past the end, so a short row yields empty fields instead of an out of range access.
std::array<QString, kFieldCount> six(const Texts &t)
{
    std::array<QString, kFieldCount> a;
    for (int k = 0; k < kFieldCount; ++k)
        a[std::size_t(k)] = t.value(k);
    return a;
}

// The order is that of the Field values: RPMmsb, RPMlsb, TPmsb, Map, TPScale, RPMScale. The TP
// scale comes before the RPM scale here, although the window reads the RPM scale first.
const Texts kDefaults{"F70C", "F70D", "F777", "7400", "7AF0", "7B00"};

// Records what the chain asks of the window.
class StubWindow : public QObject, public MapTraceView {
public:
    void openPresets() override { calls << "openPresets"; }
    void sendComm() override { calls << "sendComm"; }
    // The bytes are kept as lower case hex with spaces, so an expected call in a test row has to
    // be written as "getMap ff 01 05".
    void getMap(const QByteArray &b) override { calls << "getMap " + b.toHex(' '); }
    void getTraceData(const QByteArray &b) override { calls << "getTraceData " + b.toHex(' '); }
    void CommError() override { calls << "CommError"; }
    // What the chain sees as the state of the window; chainWithoutWindow sets isOpen to false to
    // play a window that has closed.
    bool open() const override { return isOpen; }
    QStringList calls;
    bool isOpen = true;
};

// The stub window as the chain reaches it; the names shown are kept.
struct StubHost {
    // Gives the chain two ways to the window: the first callable shows it and records the name,
    // the second only looks it up. Both read the window pointer when called and hold this host, so
    // the host must outlive the states built on it. The tests declare it before them for that
    // reason.
    ChainWindow<MapTraceView> mapTrace()
    {
        return {[this] {
                    shown << maptrace::kWindow;
                    return static_cast<MapTraceView *>(window);
                },
                [this] { return static_cast<MapTraceView *>(window); }};
    }
    StubWindow *window = nullptr;
    QStringList shown;
};

// The full setup for the runs against the simulator. The base class is built first, so the link,
// view and host that the trace states refer to already exist when trace is initialised.
struct Rig : LinkRig {
    MapTraceStates trace{link, view, host.window<MapTraceView>(maptrace::kWindow)};
    Rig()
    {
        // Registers the real window under the name the chain asks for, wired to this rig's link
        // and live values. The factory captures this, so it must not be called once the rig is
        // gone.
        feature::registerWindow(maptrace::kWindow, [this](QWidget *owner) { return new MapTraceWindow(owner, &link, &view.live); });
    }
    // Looks the window up afresh on each call and gives null when there is none, which is how the
    // tests notice that it has closed.
    MapTraceWindow *window() const { return qobject_cast<MapTraceWindow *>(feature::find(maptrace::kWindow)); }
};


// RPM scale 400 to 6400 at 7B00, TP scale 10 to 160 at 7AF0, map bytes 0 to 255 row by
// row at 7400; engine speed 0x00F0 (3000 rpm) at F70C, throttle 55 at F777.
QString writeImage(const QString &folder)
{
    // Covers the whole 16 bit address space, so every address the tracer can ask for has a byte
    // behind it.
    QByteArray mem(0x10000, 0);
    // The filler depends on both address bytes, so a read from a wrong place shows up as wrong
    // values. At 7400 the filler would be 74 and at 7800 it would be 78, where the prepared map
    // starts with 0.
    for (int a = 0; a < 0x10000; ++a)
        mem[a] = char((a ^ (a >> 8)) & 0xFF);
    for (int k = 0; k < 16; ++k) {
        // One count of the RPM scale stands for 50 rpm: the first byte 8 gives 400 and the last, 8
        // * 16 = 128, gives 6400. TP scale bytes are shown as they are.
        mem[0x7B00 + k] = char(8 * (k + 1));
        mem[0x7AF0 + k] = char(10 * (k + 1));
    }
    for (int k = 0; k < 256; ++k)
        mem[0x7400 + k] = char(k);
    // The two speed bytes form 0x00F0 = 240, and 240 * 12.5 = 3000 rpm. The filler at these
    // addresses is overwritten last, after the scales and the map.
    mem[0xF70C] = 0x00;
    mem[0xF70D] = char(0xF0);
    mem[0xF777] = 55;
    const QString path = folder + "/map.bin";
    QFile f(path);
    // An empty path tells the caller that the image could not be written in full. On success the
    // file is closed when f goes out of scope, so the bytes are flushed before the simulator opens
    // it.
    if (!f.open(QIODevice::WriteOnly) || f.write(mem) != mem.size())
        return {};
    return path;
}

QColor rgb(const mapgrid::Rgb &c) { return QColor(c.red, c.green, c.blue); }

// Reads the scales and the map into the window without a unit: frame, stop echo, next.
void feedMap(MapTraceWindow &w, const std::function<int(int)> &byteAt)
{
    // 288 is 16 + 16 + 256, one round for each value cell. Each value needs both calls: getMap
    // stores the byte, and sendComm plays the stop echo that lets the window go on to the next
    // address. The window changes phase by itself after rounds 16, 32 and 288.
    for (int n = 0; n < 288; ++n) {
        w.getMap(mapFrame(byteAt(n)));
        w.sendComm();
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. Tests that use the settings, the link or a window create a TestEnv before
// those objects, so it is destroyed after them.
class MapTraceTest : public QObject {
    Q_OBJECT
private slots:
    // Pins a sample of the table by position, since the dialog passes on the position chosen in
    // its list. A preset inserted in the middle shifts the later ones and fails these rows.
    void presets_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Texts>("addresses");
        QTest::newRow("0") << 0 << "RB25DET - timing" << Texts{"F70C", "F70D", "F777", "7800", "7B10", "7B20"};
        QTest::newRow("1 = defaults") << 1 << "RB25DET - fuel" << kDefaults;
        QTest::newRow("6") << 6 << "SR20DET - timing" << Texts{"4475", "4474", "41DE", "8D00", "8490", "8480"};
        QTest::newRow("10 swapped scales") << 10 << "VE30DE - timing" << Texts{"416B", "416A", "41C5", "F800", "FAF0", "FB00"};
        QTest::newRow("11") << 11 << "VE30DE - fuel" << Texts{"416B", "416A", "41C5", "F400", "FB10", "FB20"};
        QTest::newRow("18") << 18 << "SR20DE B14 SE-R - timing" << Texts{"3472", "3471", "314E", "ED00", "E490", "E480"};
        QTest::newRow("21") << 21 << "VH45DE - fuel" << Texts{"140B", "140C", "148C", "FD00", "FAF0", "FB00"};
    }
    void presets()
    {
        QFETCH(int, pos);
        QFETCH(QString, name);
        QFETCH(Texts, addresses);
        const Preset &p = EcuMapPresets()[std::size_t(pos)];
        QCOMPARE(QString(p.name), name);
        for (int f = 0; f < kFieldCount; ++f)
            QCOMPARE(QString(p.addresses[std::size_t(f)]), addresses[f]);
        // Every preset passes the dialog's checks.
        for (const Preset &q : EcuMapPresets()) {
            Texts t;
            for (const char *a : q.addresses)
                t << a;
            QVERIFY2(check(six(t)).addresses, q.name);
        }
    }

    void addressCheck_data()
    {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("firstBad"); // -1: all accepted
        QTest::newRow("defaults") << kDefaults << true << -1;
        // Both texts are refused here, but only the first in field order is reported, so TPmsb is
        // expected and not Map. The cast is needed because Qt Test compares the type of a streamed
        // value with that of its column at run time.
        QTest::newRow("lower case TP MSB and map") << Texts{"F70C", "F70D", "f777", "74a0", "7AF0", "7B00"} << true << int(TPmsb);
        // With typed false, as for values from the settings, lower case is accepted; the row above
        // shows a typed "f777" refused.
        QTest::newRow("lower case stored") << Texts{"f70c", "F70D", "F777", "7400", "7af0", "7B00"} << false << -1;
        QTest::newRow("space passes the pattern only") << Texts{"F70C", "F70D", "F777", "7400", "7AF0", "7B 0"} << true << int(RPMScale);
        QTest::newRow("three digits") << Texts{"F70", "F70D", "F777", "7400", "7AF0", "7B00"} << true << int(RPMmsb);
        QTest::newRow("empty LSB") << Texts{"F70C", "", "F777", "7400", "7AF0", "7B00"} << true << int(RPMlsb);
        // Checks the last addresses that fit: a map of 256 bytes from FF00 ends at FFFF, and a
        // scale of 16 bytes from FFF0 ends there too. One higher is too much: FF01 + 255 and FFF1
        // + 15 both give 10000.
        QTest::newRow("map ends at FFFF") << Texts{"F70C", "F70D", "FFFF", "FF00", "FFF0", "FFF0"} << true << -1;
        QTest::newRow("map past FFFF") << Texts{"F70C", "F70D", "F777", "FF01", "7AF0", "7B00"} << true << int(Map);
        QTest::newRow("TP scale past FFFF") << Texts{"F70C", "F70D", "F777", "7400", "FFF1", "7B00"} << true << int(TPScale);
        // Four characters long, and a plain hex conversion could take the 0x for a prefix and read
        // 7B, so the length alone does not catch it.
        QTest::newRow("prefix") << Texts{"F70C", "F70D", "F777", "7400", "7AF0", "0x7B"} << false << int(RPMScale);
    }
    void addressCheck()
    {
        QFETCH(Texts, texts);
        QFETCH(bool, typed);
        QFETCH(int, firstBad);
        // addresses holds a value only if all six fields pass; firstBad is compared only when a
        // field was refused.
        const Check c = check(six(texts), typed);
        QCOMPARE(c.addresses.has_value(), firstBad < 0);
        if (firstBad >= 0)
            QCOMPARE(int(c.firstBad), firstBad);
    }

    // The speed is the 16 bit value times 12.5, so odd values end in a half and show the rounding:
    // 1 gives 12.5 and becomes 12, 3 gives 37.5 and becomes 38. 7FFF is 32767 * 12.5 = 409587.5,
    // rounded to 409588. From 8000 the function returns no value.
    void speed_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("rpm"); // -1: skipped
        QTest::newRow("64") << 0 << 0x40 << 800;
        QTest::newRow("1 to even") << 0 << 1 << 12;
        QTest::newRow("3 to even") << 0 << 3 << 38;
        QTest::newRow("7FFF") << 0x7F << 0xFF << 409588;
        QTest::newRow("8000") << 0x80 << 0 << -1;
    }
    void speed()
    {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(int, rpm);
        QCOMPARE(mapgrid::engineSpeed(std::uint8_t(high), std::uint8_t(low)).value_or(-1), rpm);
    }

    // mapCell counts from 1, and the map begins at cell 33 with 16 cells a row, so row 8, column 6
    // is 33 + 7 * 16 + 5 = 150. The speed selects the row and the throttle the column.
    void cellLookup_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("throttle");
        QTest::addColumn<int>("cell");
        // Scales 400..6400 and 10..160.
        QTest::newRow("lowest") << 0 << 0 << mapgrid::mapCell(1, 1);
        QTest::newRow("equal to entries") << 3200 << 60 << mapgrid::mapCell(8, 6);
        // A value between two entries belongs to the higher one: 3201 is past 3200 and goes to row
        // 9, and 61 goes to column 7.
        QTest::newRow("just above") << 3201 << 61 << mapgrid::mapCell(9, 7);
        // Values beyond the last entry stay in the last row and column: 33 + 15 * 16 + 15 = 288,
        // the highest cell.
        QTest::newRow("above both scales") << 9000 << 255 << 288;
        QTest::newRow("above RPM only") << 6401 << 10 << mapgrid::mapCell(16, 1);
    }
    void cellLookup()
    {
        QFETCH(int, speed);
        QFETCH(int, throttle);
        QFETCH(int, cell);
        std::array<int, 16> rpm{}, tp{};
        for (int k = 0; k < 16; ++k) {
            rpm[std::size_t(k)] = 400 * (k + 1);
            tp[std::size_t(k)] = 10 * (k + 1);
        }
        QCOMPARE(mapgrid::traceCell(rpm, tp, speed, throttle), cell);
        // Scales out of order: the first entry that reaches the value wins.
        std::array<int, 16> odd{};
        odd.fill(100);
        odd[3] = 5000;
        // Only the fourth entry reaches 4000, so row 4 is expected. The search goes by position
        // and must not assume rising entries, since the scale comes from the unit's memory.
        QCOMPARE(mapgrid::rowFor(odd, 4000), 4);
    }

    // Each row: the state, the block, the state afterwards and what the window was asked.
    void chainStates_data()
    {
        using namespace maptrace;
        QTest::addColumn<ReceiveState>("state");
        QTest::addColumn<std::vector<std::uint8_t>>("list");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<ReceiveState>("next");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QStringList>("calls");
        // A request list holds addresses as pairs, high byte then low byte. The counter column is
        // the index of the byte whose echo is awaited: in three, index 3 is the low byte of F70D
        // and index 5 the low byte of F777.
        const std::vector<std::uint8_t> one{0x7B, 0x00};
        const std::vector<std::uint8_t> three{0xF7, 0x0C, 0xF7, 0x0D, 0xF7, 0x77};
        const QStringList none;
        const QStringList error{"CommError"};
        // CF is the echo of the stop and has to be the last byte of the block; what stands before
        // it may be the rest of the old stream. The casts give each value the exact type of its
        // column, which Qt Test checks.
        QTest::newRow("open") << ReceiveState(kOpen) << one << 0 << hex("00 CF") << ReceiveState(kOpen) << 0 << QStringList{"openPresets"};
        QTest::newRow("open, no echo") << ReceiveState(kOpen) << one << 0 << hex("00") << ReceiveState(kOpen) << 0 << none;
        // The unit echoes the read command inverted: the inverse of C9 is 36. Address bytes come
        // back unchanged, as the 7B and 00 in the rows below show.
        QTest::newRow("kReadStart echo") << ReceiveState(kReadStart) << one << 0 << hex("36") << ReceiveState(kReadHigh) << 1 << none;
        // A wrong block is reported once and the chain is left for the idle stream.
        QTest::newRow("kReadStart wrong") << ReceiveState(kReadStart) << one << 0 << hex("35") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        // A block made up only of stop answers is left over from the previous stop, so the state
        // keeps waiting. With another byte in front, as in the next row, it counts as a wrong
        // echo.
        QTest::newRow("kReadStart repeated stop answer") << ReceiveState(kReadStart) << one << 0 << hex("CF CF") << ReceiveState(kReadStart) << 0 << none;
        QTest::newRow("kReadStart stale byte before a stop answer") << ReceiveState(kReadStart) << one << 0 << hex("01 CF") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        QTest::newRow("kReadHigh echo") << ReceiveState(kReadHigh) << one << 0 << hex("7B") << ReceiveState(kReadLow) << 1 << none;
        QTest::newRow("kReadHigh wrong") << ReceiveState(kReadHigh) << one << 0 << hex("7C CF") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        // After the last address byte the stream starts, and the threshold rises to 6 bytes, the
        // length of two map frames of FF 01 and one value.
        QTest::newRow("kReadLow echo") << ReceiveState(kReadLow) << one << 1 << hex("00") << ReceiveState(kReadStream) << 6 << none;
        QTest::newRow("kReadLow wrong") << ReceiveState(kReadLow) << one << 1 << hex("7B") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        // The block goes to the window unsplit, and the window itself looks for a proven frame in
        // it. The trace stream differs: there the state picks out the frame.
        QTest::newRow("kReadStream block") << ReceiveState(kReadStream) << one << 1 << hex("FF 01 05") << ReceiveState(kReadStream) << 0 << QStringList{"getMap ff 01 05"};
        // Only a block that ends with the stop echo lets the window send the next address. In the
        // row below the stream is still running, so nothing is asked of the window and the state
        // waits on.
        QTest::newRow("kReadNext stop echo") << ReceiveState(kReadNext) << one << 1 << hex("05 CF") << ReceiveState(kReadNext) << 0 << QStringList{"sendComm"};
        QTest::newRow("kReadNext no echo") << ReceiveState(kReadNext) << one << 1 << hex("FF 01") << ReceiveState(kReadNext) << 0 << none;
        QTest::newRow("kTraceStart echo") << ReceiveState(kTraceStart) << three << 2 << hex("36") << ReceiveState(kTraceHigh) << 1 << none;
        QTest::newRow("kTraceStart wrong") << ReceiveState(kTraceStart) << three << 2 << hex("00") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        QTest::newRow("kTraceHigh echo") << ReceiveState(kTraceHigh) << three << 2 << hex("F7") << ReceiveState(kTraceLow) << 1 << none;
        QTest::newRow("kTraceHigh wrong") << ReceiveState(kTraceHigh) << three << 2 << hex("F8") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        // Each address of the trace list gets its own command byte. After the low byte of F70D the
        // chain returns to kTraceStart with the index moved from 3 to 4, the high byte of F777.
        QTest::newRow("kTraceLow not last") << ReceiveState(kTraceLow) << three << 3 << hex("0D") << ReceiveState(kTraceStart) << 1 << none;
        // The whole list has been echoed, so the stream begins. The threshold of 10 is the length
        // of two trace frames of five bytes each.
        QTest::newRow("kTraceLow last") << ReceiveState(kTraceLow) << three << 5 << hex("77") << ReceiveState(kTraceStream) << 10 << none;
        QTest::newRow("kTraceLow wrong") << ReceiveState(kTraceLow) << three << 5 << hex("76") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        // The echo is right, but the list has no low byte to send next. The chain ends with an
        // error instead of reading past the end of the list.
        QTest::newRow("kReadHigh list too short") << ReceiveState(kReadHigh) << std::vector<std::uint8_t>{0x7B} << 0 << hex("7B") << ReceiveState(EcuLink::kIdleEntry) << 1 << error;
        // The frame goes on once the next header confirms the grid.
        QTest::newRow("kTraceStream block") << ReceiveState(kTraceStream) << three << 5 << hex("FF 03 00 40 10 FF 03 00 40 10 FF 03") << ReceiveState(kTraceStream) << 0
                                  << QStringList{"getTraceData ff 03 00 40 10"};
    }
    void chainStates()
    {
        using namespace maptrace;
        QFETCH(ReceiveState, state);
        QFETCH(std::vector<std::uint8_t>, list);
        QFETCH(int, counter);
        QFETCH(QByteArray, block);
        QFETCH(ReceiveState, next);
        QFETCH(int, threshold);
        QFETCH(QStringList, calls);
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        StubHost host;
        StubWindow window;
        host.window = &window;
        MapTraceStates states(link, view, host.mapTrace());
        // Switched on first, so that the check for the kOpen row can see the chain switch it off.
        view.setControlEnabled(UnitControl::EngineFunctions, true);
        link.chain().requestList() = list;
        link.chain().setListIndex(std::uint8_t(counter));
        // The expected echo 36 is derived from this command; with another value the kReadStart and
        // kTraceStart rows would not match.
        link.chain().setMemoryReadCommand(0xC9);
        link.setState(state);
        // A known start value: a row that expects 0 shows that the state leaves the threshold as
        // it was.
        link.linkPort().setReadThreshold(0);
        const int progress = link.progress();
        link.receiveStates().dispatcher().dispatch(state, block);
        QCOMPARE(link.state(), next);
        QCOMPARE(link.port().readThreshold(), threshold);
        QCOMPARE(window.calls, calls);
        // Only the kOpen row with the stop echo shows the window; the row without it must leave
        // both the window and the control alone.
        if (state == kOpen && next == kOpen && !calls.isEmpty()) {
            QCOMPARE(host.shown, QStringList{maptrace::kWindow});
            QVERIFY(!view.controlEnabled(UnitControl::EngineFunctions));
        }
        if (state == kTraceLow && next == kTraceStart)
            QCOMPARE(int(link.chain().listIndex()), 4);
        // Only the two stream states count as progress. Echoes and errors must leave the counter
        // unchanged.
        QCOMPARE(link.progress() != progress, state == kReadStream || state == kTraceStream);
    }

    // A streaming or next state whose window has closed stops the stream instead.
    void chainWithoutWindow()
    {
        using namespace maptrace;
        // The block ends with CF, so kOpen and kReadNext have the stop echo they wait for and
        // would call the window if it were open. No call may reach it in any of the four states.
        for (ReceiveState state : {kReadStream, kTraceStream, kReadNext, kOpen}) {
            TestEnv env;
            EcuLink link;
            showLinkNotices(link);
            FakeView view;
            StubHost host;
            StubWindow window;
            window.isOpen = false;
            host.window = &window;
            MapTraceStates states(link, view, host.mapTrace());
            link.setState(state);
            QByteArray block = hex("FF 01 05 CF");
            link.receiveStates().dispatcher().dispatch(state, block);
            QCOMPARE(link.state(), ReceiveState(EcuLink::kIdleEntry));
            QVERIFY(window.calls.isEmpty());
        }
    }

    void dialog()
    {
        TestEnv env;
        for (int f = 0; f < kFieldCount; ++f)
            settings::write(kSection, settingKey(Field(f)), kDefaults[f]);
        // Both are spoiled after the defaults were written: "zz" is not hex and "7AF00" has five
        // characters. The boxes must show the defaults for these two only.
        settings::write(kSection, settingKey(Map), "zz");
        settings::write(kSection, settingKey(TPScale), "7AF00");
        int handedOver = 0;
        // handedOver counts how often the dialog passes control on to start the reading; it may
        // rise only on an OK with six good addresses.
        auto *d = new MapPresetsDialog(nullptr, [&] { ++handedOver; });
        QCOMPARE(d->windowTitle(), QString("Map Tracing Data"));
        QCOMPARE(d->cmbECUmap()->count(), 22);
        QCOMPARE(d->cmbECUmap()->currentIndex(), -1);
        QCOMPARE(d->cmbECUmap()->itemText(21), QString("VH45DE - fuel"));
        QCOMPARE(d->btnOK()->text(), QString("OK"));
        // A stored value no address box takes shows the default in use.
        QCOMPARE(d->txt(Map)->text(), QString("7400"));
        QCOMPARE(d->txt(RPMmsb)->maxLength(), 4);
        QCOMPARE(d->txt(TPScale)->text(), QString("7AF0"));
        d->txt(Map)->setText("zz");
        d->txt(TPScale)->setText("7AF");

        // Two bad fields: only the first in table order is reported, then the next.
        d->txt(TPmsb)->setText("f777");
        // Three fields are bad at this point: TPmsb, Map and TPScale. Each click reports one of
        // them, so correcting them one at a time leads to exactly three messages.
        QTest::mouseClick(d->btnOK(), Qt::LeftButton);
        QCOMPARE(env.messages->messages.size(), std::size_t(1));
        QCOMPARE(env.messages->messages[0].text, QString("Invalid TP MSB Address"));
        QCOMPARE(env.messages->messages[0].title, QString("Dazide Torvane I"));
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Exclamation);
        d->txt(TPmsb)->setText("F777");
        QTest::mouseClick(d->btnOK(), Qt::LeftButton);
        QCOMPARE(env.messages->messages.back().text, QString("Invalid Map Address"));
        QCOMPARE(env.messages->messages.back().title, QString("Dazide Torvane"));
        d->txt(Map)->setText("7400");
        QTest::mouseClick(d->btnOK(), Qt::LeftButton);
        QCOMPARE(env.messages->messages.back().text, QString("Invalid TP Scale Address"));
        // The bad field is selected for retyping; it takes no fifth character.
        QCOMPARE(d->txt(TPScale)->selectedText(), QString("7AF"));
        // End drops the selection and puts the cursor behind the text; otherwise the typed
        // characters would replace it. Of "01" only the 0 fits into the four places.
        QTest::keyClick(d->txt(TPScale), Qt::Key_End);
        QTest::keyClicks(d->txt(TPScale), "01");
        QCOMPARE(d->txt(TPScale)->text(), QString("7AF0"));
        QCOMPARE(env.messages->messages.size(), std::size_t(3));
        QCOMPARE(handedOver, 0);
        QCOMPARE(settings::read(kSection, "TPmsbAddress"), QString("F777"));

        // A preset overwrites all six; OK stores them and hands over once.
        emit d->cmbECUmap()->activated(6);
        QCOMPARE(d->txt(Map)->text(), QString("8D00"));
        QCOMPARE(d->txt(RPMScale)->text(), QString("8480"));
        QTest::mouseClick(d->btnOK(), Qt::LeftButton);
        QCOMPARE(handedOver, 1);
        const Texts sr20{"4475", "4474", "41DE", "8D00", "8490", "8480"};
        for (int f = 0; f < kFieldCount; ++f)
            QCOMPARE(settings::read(kSection, settingKey(Field(f))), sr20[f]);
        QCOMPARE(env.messages->messages.size(), std::size_t(3));

        // Esc cancels: edits are lost, the stored addresses stand, and the tracer does not start
        // (no memory read the user did not confirm); the close box the same.
        int cancelled = 0;
        auto *e = new MapPresetsDialog(nullptr, [&] { ++handedOver; }, [&] { ++cancelled; });
        QCOMPARE(e->txt(Map)->text(), QString("8D00"));
        // A valid edit, so only the Esc can be the reason that it is not stored.
        e->txt(Map)->setText("7400");
        QTest::keyClick(e->txt(Map), Qt::Key_Escape);
        QCOMPARE(handedOver, 1);
        QCOMPARE(cancelled, 1);
        QCOMPARE(settings::read(kSection, "MapAddress"), QString("8D00"));
        auto *f = new MapPresetsDialog(nullptr, [&] { ++handedOver; }, [&] { ++cancelled; });
        f->close();
        QCOMPARE(handedOver, 1);
        QCOMPARE(cancelled, 2);
    }

    // A unit that sends more frames in a phase than its scale or map has cells: the extra
    // bytes go nowhere (they used to be written past the scale into the next one) and
    // are not answered.
    void extraFramesStayInTheirPhase()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        EcuLink link;
        showLinkNotices(link);
        // No unit is connected: the test calls getMap and sendComm itself, in the place of the
        // chain.
        MapTraceWindow w(nullptr, &link);
        w.startForm();
        // Cells and first cells are listed in reading order, so the index is also the value that
        // mapPhase() returns.
        const int cellsOf[] = {16, 16, 256};
        const int firstOf[] = {mapgrid::kFirstRpm, mapgrid::kFirstTp, mapgrid::kFirstMap};
        for (int phase = 0; phase < 3; ++phase) {
            QCOMPARE(w.mapPhase(), phase);
            // The frames come without sendComm between them, so the phase fills up but does not
            // advance. The window therefore counts received values and sent requests separately.
            for (int n = 0; n < cellsOf[phase]; ++n)
                w.getMap(mapFrame(7));
            QVERIFY(!w.cell(firstOf[phase] + cellsOf[phase] - 1)->text().isEmpty());
            // Set by hand so that a reply would show: an accepted frame moves the state on, the
            // extra one must leave it.
            link.setState(maptrace::kReadStream);
            w.getMap(mapFrame(9));
            QCOMPARE(link.state(), ReceiveState(maptrace::kReadStream));
            // The map is the last phase, with no cells behind it that an extra byte could reach.
            if (phase < 2)
                QCOMPARE(w.cell(firstOf[phase + 1])->text(), QString());
            // One call for each cell completes the phase, and the last one switches to the next.
            for (int n = 0; n < cellsOf[phase]; ++n)
                w.sendComm();
        }
        QCOMPARE(w.mapPhase(), 3);
        // 7 and not 9 proves that the extra frame of the phase before was not kept back and stored
        // here.
        QCOMPARE(w.cell(mapgrid::kFirstTp)->text(), QString("7"));
        QCOMPARE(w.cell(mapgrid::kFirstMap)->text(), QString("7"));
    }

    void windowReadsAndTraces()
    {
        TestEnv env;
        startup::writeDefaults("/opt");
        EcuLink link;
        showLinkNotices(link);
        WideBandReadings wideBand;
        bool wideBandOffered = false;
        LiveValues live;
        // The wide band question is a callable over a local variable, so the test can change the
        // answer between two frames.
        MapTraceWindow w(nullptr, &link, &live, &wideBand, [&] { return wideBandOffered; });
        QCOMPARE(w.windowTitle(), QString("Map Tracing"));
        QCOMPARE(w.fraMap()->title(), QString("Engine Map"));
        QCOMPARE(w.btnClear()->text(), QString("Clear Trace"));
        QVERIFY(!w.btnClear()->isEnabled());
        // isHidden gives the frame's own flag, which holds whether or not the window is on screen;
        // isVisible would also depend on the window.
        QVERIFY(w.fraWBo2()->isHidden());
        for (int i = 0; i < mapgrid::kCells; ++i)
            QVERIFY(w.cell(i)->text().isEmpty());

        w.startForm();
        QCOMPARE(link.state(), ReceiveState(maptrace::kReadStart));
        QCOMPARE(link.chain().memoryReadCommand(), std::uint8_t(0xC9));
        // The RPM scale is read first, from its default address 7B00, sent as high byte and low
        // byte.
        QCOMPARE(link.chain().requestList(), (std::vector<std::uint8_t>{0x7B, 0x00}));
        // A block without a frame changes nothing and sends nothing.
        link.setState(maptrace::kReadStream);
        w.getMap(hex("01 FF 02 FF"));
        QCOMPARE(link.state(), ReceiveState(maptrace::kReadStream));
        // Scales 400..6400 and 10..160, then map bytes 0..255.
        feedMap(w, [](int n) { return n < 16 ? 8 * (n + 1) : n < 32 ? 10 * (n - 15) : n - 32; });
        QCOMPARE(w.mapPhase(), 3);
        QCOMPARE(link.state(), ReceiveState(maptrace::kTraceStart));
        QCOMPARE(link.chain().requestList(), (std::vector<std::uint8_t>{0xF7, 0x0C, 0xF7, 0x0D, 0xF7, 0x77}));
        QVERIFY(w.btnClear()->isEnabled());
        // Cell 0 is the corner of the grid and belongs to neither scale, so it stays empty.
        QCOMPARE(w.cell(0)->text(), QString());
        QCOMPARE(w.cell(1)->text(), QString("400"));
        QCOMPARE(w.cell(16)->text(), QString("6400"));
        QCOMPARE(w.cell(17)->text(), QString("10"));
        QCOMPARE(w.cell(33)->text(), QString("0"));
        // The colour runs from red to blue with the map byte v: red is 255 - v and blue is v. Row
        // 16, column 1 holds 240 and gives 15 and 240.
        QCOMPARE(w.cellColour(33), QColor(255, 0, 0));
        QCOMPARE(w.cellColour(288), QColor(0, 0, 255));
        QCOMPARE(w.cellColour(mapgrid::mapCell(16, 1)), QColor(15, 0, 240));

        // Trace: first frame one green cell, moving on leaves a yellow one.
        const QColor green = rgb(mapgrid::kCurrentColour), yellow = rgb(mapgrid::kVisitedColour);
        w.getTraceData(hex("FF 03 00 F0 37"));
        // 3000 rpm is first reached by the entry 3200 in row 8, and throttle 55 by the entry 60 in
        // column 6. That is cell 150, which holds map byte 117.
        const int first = mapgrid::mapCell(8, 6);
        QCOMPARE(w.lastCell(), first);
        QCOMPARE(w.lblRPM()->text(), QString("3000"));
        QCOMPARE(w.lblTP()->text(), QString("55"));
        QCOMPARE(live.value(0), 3000.0f);
        QCOMPARE(w.cellColour(first), green);
        w.getTraceData(traceFrame(0x00, 0x40, 255)); // 800 rpm, beyond the TP scale
        // 800 equals the second RPM entry, and 255 lies beyond the last TP entry and takes column
        // 16. That is cell 64, which holds map byte 31.
        const int second = mapgrid::mapCell(2, 16);
        QCOMPARE(w.lastCell(), second);
        QCOMPARE(w.cellColour(first), yellow);
        QCOMPARE(w.cellColour(second), green);
        // Not a speed: the block is skipped.
        w.getTraceData(traceFrame(0x80, 0x00, 10));
        QCOMPARE(w.lblRPM()->text(), QString("800"));

        // Clear while staying in one cell: map colours back, the next move marks the old cell yellow.
        w.clearTrace();
        QCOMPARE(w.cellColour(first), QColor(255 - 117, 0, 117));
        QCOMPARE(w.cellColour(second), QColor(255 - 31, 0, 31));
        // The same cell as before the clear: without a move nothing is painted, so it keeps its
        // map colour.
        w.getTraceData(traceFrame(0x00, 0x40, 255));
        QCOMPARE(w.cellColour(second), QColor(255 - 31, 0, 31));
        w.getTraceData(traceFrame(0x00, 0xF0, 55));
        // The clear does not forget the current cell, so leaving it marks it as visited even
        // though its green had been removed.
        QCOMPARE(w.cellColour(second), yellow);
        QCOMPARE(w.cellColour(first), green);

        // Wide band in use: frame shown; 14.7 is red, below green.
        wideBandOffered = true;
        wideBand.setValue(WideBandReadings::kRatio, 14.7f);
        wideBand.setCurrent(true);
        // The engine stays in the same cell, which shows that the wide band frame is updated with
        // each trace frame and not only on a move.
        w.getTraceData(traceFrame(0x00, 0xF0, 55));
        QVERIFY(!w.fraWBo2()->isHidden());
        QCOMPARE(w.lblWBo2()->text(), QString("14.7"));
        QCOMPARE(w.lblWBo2()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        wideBand.setValue(WideBandReadings::kRatio, 12.5f);
        w.getTraceData(traceFrame(0x00, 0xF0, 55));
        QCOMPARE(w.lblWBo2()->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        // The controller reports a status: its last ratio is no reading for this cell.
        wideBand.setCurrent(false);
        w.getTraceData(traceFrame(0x00, 0xF0, 55));
        QCOMPARE(w.lblWBo2()->text(), QString("--.--"));
        wideBand.setCurrent(true);
        QVERIFY(w.grab().save(QStringLiteral(TORVANE_BINARY_DIR "/MapTraceWindow-wideband.png")));
        // The readings are still current here; that the wide band is no longer offered is enough
        // to hide the frame.
        wideBandOffered = false;
        w.getTraceData(traceFrame(0x00, 0xF0, 55));
        QVERIFY(w.fraWBo2()->isHidden());
        QVERIFY(env.messages->messages.empty());

        // Closing stops the stream once.
        link.setState(maptrace::kTraceStream);
        w.close();
        QCOMPARE(link.state(), ReceiveState(EcuLink::kIdleEntry));
        // The state is cleared so that a second stop would show as kIdleEntry; closing again must
        // leave it untouched.
        link.setState({});
        w.close();
        QCOMPARE(link.state(), ReceiveState());
    }

    // Stored values no address box or command field takes (edited by hand), one missing, and
    // closing mid-chain: the tracer reads with the values in use, their defaults, and names
    // each spoiled one once.
    void windowStartsOnTheValuesInUse_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("named");
        QTest::newRow("map with a space") << "MapAddress" << "74 0" << true;
        // An empty value counts as missing: the default is used and no message appears.
        QTest::newRow("empty RPM LSB") << "RPMlsbAddress" << "" << false;
        // Valid hex, but the 16 bytes of the scale would run from FFF8 to 10007, past the end of
        // the address space.
        QTest::newRow("scale past FFFF") << "RPMscaleAddress" << "FFF8" << true;
        QTest::newRow("RomComm") << "RomComm" << "XY" << true;
    }
    void windowStartsOnTheValuesInUse()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, named);
        TestEnv env;
        startup::writeDefaults("/opt");
        // The read command is stored in a different section from the addresses, and the message
        // has to name the right one.
        const QString section = key == "RomComm" ? "Comms" : "MapTrace";
        settings::write(section, key, value);
        EcuLink link;
        showLinkNotices(link);
        MapTraceWindow w(nullptr, &link);
        link.setState(maptrace::kOpen);
        w.startForm();
        QCOMPARE(link.state(), ReceiveState(maptrace::kReadStart));
        QCOMPARE(int(link.chain().memoryReadCommand()), 0xC9);
        QVERIFY(!w.presets());
        QCoreApplication::processEvents(); // the message comes once the event loop is free
        QCOMPARE(env.messages->messages.size(), std::size_t(named ? 1 : 0));
        if (named)
            QVERIFY(env.messages->messages[0].text.contains(QString("%1\\%2 = \"%3\"").arg(section, key, value)));
        // The default is used for this run only; the stored value is not overwritten, so the user
        // finds it as the message quotes it.
        QCOMPARE(settings::read(section, key), value);
        QVERIFY(w.open());
        // Mid-chain the stop would pass for an address byte: the link ends the chain
        // (with no port, nothing is sent and it rests where the end leads: idle).
        link.setState(maptrace::kReadHigh);
        w.close();
        QCOMPARE(link.state(), ReceiveState(EcuLink::kIdleEntry));
        QVERIFY(!w.open());
        // The dialog closed with it and did not start the reading.
        QVERIFY(!w.presets() || !w.presets()->isVisible());
        QCOMPARE(env.messages->messages.size(), std::size_t(named ? 1 : 0));
    }

    // Against the simulated ECU with a prepared memory image; with --stale the frame in
    // progress is finished before the stop's echo, so map bytes 0xCF come before it.
    void endToEnd_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("stream cut at the stop") << false;
        QTest::newRow("frame finished before the echo") << true;
    }
    void endToEnd()
    {
        QFETCH(bool, stale);
        TestEnv env;
        const QString image = writeImage(env.folder());
        QVERIFY(!image.isEmpty());
        QStringList args{"--ecu-part", "3F010", "--registers", "00-3A", "--memory", image};
        if (stale)
            args << "--stale";
        SimUnits sim(args);
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        // 7800 is a valid address, so the window accepts it. Without the preset the map cells
        // would not match the image at 7400.
        settings::write(kSection, "MapAddress", "7800"); // the dialog's preset puts it right
        QVERIFY(engine::start(engine::Function::MapTrace, rig.link, rig.view));
        MapTraceWindow *w = nullptr;
        // The window is created by the chain once the link has stopped the idle stream, so the
        // pointer is fetched anew on each try until the dialog is up.
        QVERIFY(waitFor([&] { return (w = rig.window()) && w->presets() && w->presets()->isVisible(); }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(maptrace::kOpen));
        QVERIFY(!rig.view.controlEnabled(UnitControl::EngineFunctions));
        MapPresetsDialog *d = w->presets();
        QCOMPARE(d->parentWidget(), w);
        QVERIFY(d->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/MapPresetsDialog.png")));
        // Only for the picture of the longest name: setCurrentIndex does not load the addresses.
        // The activated signal below does that, for preset 1.
        d->cmbECUmap()->setCurrentIndex(18);
        QVERIFY(d->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/MapPresetsDialog-longest.png")));
        emit d->cmbECUmap()->activated(1);
        QTest::mouseClick(d->btnOK(), Qt::LeftButton);
        QCOMPARE(settings::read(kSection, "MapAddress"), QString("7400"));

        // Phase 2 means that both scales are in and the map is being read, so the picture shows a
        // partly filled window.
        QVERIFY(waitFor([&] { return w->mapPhase() == 2; }, 10000));
        QVERIFY(w->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/MapTraceWindow-reading.png")));
        // lastCell stays 0 until the first trace frame has been placed, so the state alone would
        // not be enough to wait for.
        QVERIFY(waitFor([&] { return rig.link.state() == maptrace::kTraceStream && w->lastCell() != 0; }, 30000));
        QCOMPARE(rig.link.port().readThreshold(), 10);
        QCOMPARE(w->lastCell(), mapgrid::mapCell(8, 6));
        QCOMPARE(w->cellColour(w->lastCell()), rgb(mapgrid::kCurrentColour));
        QCOMPARE(w->lblRPM()->text(), QString("3000"));
        QCOMPARE(w->lblTP()->text(), QString("55"));
        for (int k = 1; k <= 16; ++k) {
            QCOMPARE(w->cell(k)->text(), QString::number(400 * k));
            QCOMPARE(w->cell(16 + k)->text(), QString::number(10 * k));
        }
        // The map holds every byte value once, among them CF at address 74CF, the same byte as the
        // stop echo. A value taken for the echo would leave a cell wrong or stop the reading.
        for (int n = 0; n < 256; ++n)
            QCOMPARE(w->cell(33 + n)->text(), QString::number(n));
        QCOMPARE(w->cellColour(33), QColor(255, 0, 0));
        QVERIFY(env.messages->messages.empty());
        QVERIFY(w->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/MapTraceWindow-trace.png")));

        // Esc: stop, then the idle stream with the part number and the buttons back.
        rig.view.ecu = kNoPartNumber;
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !rig.window(); }, 2000));
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        QVERIFY(rig.view.controlEnabled(UnitControl::EngineFunctions));
    }

    // Bytes before each answer (from after Connect on): no answer stands where it can, so the
    // link cannot tell what the unit took. An awaited echo missing from a block is reported at
    // most once; the chain ends, nothing the unit might take for an address goes out, and the
    // user is asked for an ignition cycle; the window still closes.
    void wrongEchoReported()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--seed", "5"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        // Sent only after connecting, since the connection itself needs clean answers. From here
        // on each answer has two bytes in front of it.
        QVERIFY(sim.command("garbage 2"));
        // Anything reported while connecting is dropped, so the limits below count only what the
        // tracer causes.
        env.messages->messages.clear();
        QVERIFY(engine::start(engine::Function::MapTrace, rig.link, rig.view));
        MapTraceWindow *w = nullptr;
        QVERIFY(waitFor([&] { return (w = rig.window()) && w->presets(); }, 5000));
        // OK without choosing a preset: the dialog starts the reading with the addresses it shows.
        QTest::mouseClick(w->presets()->btnOK(), Qt::LeftButton);
        const auto asked = [&] {
            return std::any_of(env.messages->messages.begin(), env.messages->messages.end(),
                               [](const RecordedMessage &m) { return m.text == langText(texts::LinkIgnitionCycle); });
        };
        QVERIFY(waitFor(asked, 10000));
        for (const RecordedMessage &m : env.messages->messages) {
            // Any other text fails the test. The order of the two is left open, and the
            // communication error may be absent.
            QVERIFY2(m.text == langText(texts::LinkIgnitionCycle) || m.text == "Communication Error! Invalid ECU response.",
                     qPrintable(m.text));
            QCOMPARE(m.title, QString("Dazide Torvane I"));
        }
        QVERIFY(env.messages->messages.size() <= 2);
        QVERIFY(w->isVisible());
        w->close();
        QVERIFY(waitFor([&] { return !rig.window(); }, 2000));
    }
};

// As widgets are in use, QTEST_MAIN creates a QApplication before it runs the slots. The moc file
// below must be included here because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(MapTraceTest)
#include "tst_map_trace.moc"
