/*
 * Tests the HICAS and air-bag diagnostics from the byte decoders up to the windows. The first
 * tests feed fixed blocks to the frame decoders and list builders; the next drive single states of
 * HicasAirBagChains and read back which bytes go out, which state follows and which window calls
 * are made. The last ones open the windows against simulated units and follow a whole exchange: a
 * button sends the stop byte 30, the answers move the chain from state to state, and the stream
 * that follows fills the window. The decoded HICAS data lives in the program-wide hicasValues and
 * hicasFlags, so tests that read them preset them first.
 */
#include "app/LinkNotices.h"
#include "app/StartupSettings.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "support/LineRig.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/PtyLine.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/UnitWindowsByName.h"
#include "support/WindowsByName.h"
#include "units/HicasAirBagChains.h"
#include "units/UnitFrames.h"
#include "units/UnitFunctions.h"
#include "units/ui/UnitCodeLists.h"
#include "units/ui/HicasActiveTestWindow.h"
#include "units/ui/AirBagDiscNumberWindow.h"
#include "units/ui/AirBagCodesWindow.h"
#include "units/ui/AirBagPastCodesWindow.h"
#include "units/ui/HicasCodesWindow.h"
#include "units/UnitCodesView.h"
#include "units/SimulatedDriveView.h"
#include "units/DiscNumberView.h"
#include "display/LiveDisplay.h"
#include "display/DataLogWriter.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QPointer>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using units::DiagBuffer;

namespace {

// Blocks can be written with or without blanks: "F5 01 01 CF" and "F50101CF" give the same four
// bytes. QByteArray::fromHex skips characters that are not hex digits instead of reporting them,
// so a typing error changes the block silently.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Builds the input of the list functions: cell 0 holds the count, the codes follow from cell 1,
// and `fill` goes into the cells not named. buffer({0xFF}, 0x33) is thus a count of 255 followed
// by codes that are all 33. The length of the list is not checked here, so it has to fit the
// buffer.
DiagBuffer buffer(std::initializer_list<int> bytes, int fill = 0)
{
    DiagBuffer b{};
    // The fill comes before the given bytes; the other way round it would overwrite them.
    b.fill(std::uint8_t(fill));
    std::size_t k = 0;
    for (int v : bytes)
        b[k++] = std::uint8_t(v);
    return b;
}

// Expected window text: each line, the last one too, ends in CR LF, and an empty list gives an
// empty string. A list function that left out the final line end would fail the comparison.
QString lines(const QStringList &list)
{
    QString out;
    for (const QString &l : list)
        out += l + "\r\n";
    return out;
}

// What the program has written to the unit since the last look, after the writes have had `ms` to arrive.
QByteArray sentAfter(PtyLine &line, int ms = 60)
{
    // The pause matters most where nothing is expected: without it, an empty result would pass
    // before a wrongly sent byte had arrived.
    testwait::pauseMs(ms);
    return line.take();
}

// Stand-ins for the windows fed by kHicasDisplay, recording the order of the calls.
class RecordingWindow : public QObject, public LiveDisplay, public DataLogWriter, public SimulatedDriveView,
                        public UnitCodesView, public DiscNumberView {
public:
    explicit RecordingWindow(QStringList &calls) : calls_(calls) {}
    void setDataDisplay() override { calls_ << "display"; }
    void saveLogData() override { calls_ << "log"; }
    void enableSimulatedDrive() override { calls_ << "drive"; }
    // Records the count in cell 0 and not the codes, so a frame of two codes shows up as "codes
    // 2".
    void displayCodes(const DiagBuffer &d) override { calls_ << QString("codes %1").arg(d[0]); }
    // The text is kept word for word, which lets replySteps() count the failure lines by their
    // exact wording.
    void insertLine(const QString &line) override { calls_ << line; }
    // Two lower-case hex digits with a leading zero: 3C is recorded as "disc 3c", 0A would be
    // "disc 0a".
    void displayDiscNumber(std::uint8_t n) override { calls_ << QString("disc %1").arg(n, 2, 16, QChar('0')); }

private:
    // The test's own list, held by reference: it has to be declared before the host so that it
    // outlives the window writing to it.
    QStringList &calls_;
};

// Plays the program's set of windows with a single recorder behind every name. The recorded list
// therefore shows the order of calls across windows, but not which window was meant; a test that
// needs to know opens one name alone, as modernDisplay() does.
class RecordingHost {
public:
    explicit RecordingHost(QStringList &calls) : window(calls) {}
    // A name that is not in `open` gives null, as if that window had not been built. The list is
    // consulted at the time of the lookup, so buttons() can add a name after its UnitFunctions
    // exists.
    QObject *findWindow(const QString &name) { return open.contains(name) ? &window : nullptr; }
    UnitWindows windows()
    {
        // The lookup captures this host, so the host has to outlive whatever holds the returned
        // UnitWindows. The second argument of the lookup plays no part here.
        return unitWindowsByName([this](const QString &n, bool) { return findWindow(n); });
    }
    RecordingWindow window;
    QStringList open;
};

// One given window under one name.
class OneWindow {
public:
    // Lets a test use a real window that itself needs the UnitFunctions. The host goes in first,
    // still empty, then the UnitFunctions, then the window, and at last name and window are filled
    // in; the lambda reads both at lookup time, which makes this order possible.
    UnitWindows windows()
    {
        return unitWindowsByName([this](const QString &n, bool) { return n == name ? window.data() : nullptr; });
    }
    QString name;
    // A QPointer turns null when its window is destroyed, so a lookup during the teardown finds
    // nothing instead of a dangling pointer.
    QPointer<QObject> window;
};


// The program's link with the real windows, reconnecting through the unit connect.
struct Rig : LinkRig {
    // Initialised after the LinkRig part, so link, view and connect exist by then. The last two
    // arguments are the reconnects for HICAS and for the air bag; they go through the same unit
    // connect as the first connection, which is why the end-to-end tests see the idle state again
    // after closing a window.
    UnitFunctions units{link, link, view, unitWindowsByName([this](const QString &n, bool show) { return host.lookup(n, show); }), [this] { connect.connectHicas(); },
                        [this] { connect.connectAirBag(); }};
    Rig()
    {
        using C = HicasAirBagChains;
        // A factory is registered here, not a window: the window is built when it is asked for and
        // then gets a pointer to this Rig's units.
        feature::registerWindow(C::kHicasCodesWindow, [this](QWidget *o) { return new HicasCodesWindow(o, &units); });
        feature::registerWindow(C::kAirBagCodesWindow, [this](QWidget *o) { return new AirBagCodesWindow(o, &units); });
        feature::registerWindow(C::kAirBagPastCodesWindow,
                                [this](QWidget *o) { return new AirBagPastCodesWindow(o, &units); });
        feature::registerWindow(C::kDiscNumberWindow, [this](QWidget *o) { return new AirBagDiscNumberWindow(o, &units); });
        feature::registerWindow(C::kHicasActiveTestWindow, [this](QWidget *o) { return new HicasActiveTestWindow(o, &units); });
    }
    // The body of a destructor runs before the members are destroyed, so the windows go while the
    // units they point to still exist. Deleting a null pointer does nothing, hence no check for
    // windows a test did not open.
    ~Rig()
    {
        // Has to name the same windows as the constructor registers. One left out here could
        // outlive the units it points to.
        for (const QString &name : {HicasAirBagChains::kHicasCodesWindow, HicasAirBagChains::kAirBagCodesWindow,
                                    HicasAirBagChains::kAirBagPastCodesWindow, HicasAirBagChains::kDiscNumberWindow,
                                    HicasAirBagChains::kHicasActiveTestWindow})
            delete feature::find(name);
    }
    // Gives null both when the window was not built and when it is of another type, so the tests
    // check the pointer before they use it.
    template <class W>
    W *window(const QString &name) const
    {
        return qobject_cast<W *>(feature::find(name));
    }
};

// Saves a picture of the window when TORVANE_SHOTS names a folder and does nothing otherwise. The
// result of the save is not looked at: pictures are a by-product and do not decide a test.
void grab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("TORVANE_SHOTS");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row, fetching its columns by name and type; a column's
// type and the QFETCH that reads it have to be changed together.
class HicasAirBagTest : public QObject {
    Q_OBJECT
private slots:
    void hicasFrame_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("mph");
        QTest::addColumn<float>("correct");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<int>("flags");
        // Header FF 06 at offset 2, then six data bytes. 50 is 80, 01 2C is 300 and halves to 150,
        // 21 carries the flags, 64 is 100 and gives 0.5, 0A is 10 and gives 0.05: the last two
        // count in steps of 0.005.
        const QByteArray frame = hex("0000FF0650012C21640A");
        QTest::newRow("kph") << frame << false << 1.0f << true << QList<float>{80, 150, 0.5f, 0.05f} << 0x21;
        // The unit sends the same byte, and the preference converts it: 80 km/h is 49.7 mph,
        // expected as the whole number 50. The other values do not depend on it.
        QTest::newRow("mph") << frame << true << 1.0f << true << QList<float>{50, 150, 0.5f, 0.05f} << 0x21;
        // The correction is a factor on the speed alone: 80 times 1.05 is 84.
        QTest::newRow("tyre correction") << frame << false << 1.05f << true << QList<float>{84, 150, 0.5f, 0.05f}
                                         << 0x21;
        // The flag byte C0 has bits 6 and 7 set and the six lower ones clear, so no flag may come
        // out true. The 00 0A before it is 10, halved to 5.
        QTest::newRow("bits 6 and 7 ignored") << hex("FF0600000AC00000") << false << 1.0f << true
                                              << QList<float>{0, 5, 0, 0} << 0;
        // Offset 12 is the last place where a header is accepted; with eight bytes from there the
        // frame ends exactly with the 20-byte block. The two FF bytes give 255 times 0.005, which
        // is 1.275, expected rounded to 1.28.
        QTest::newRow("header at 12") << hex("000000000000000000000000FF0601000000FFFF") << false << 1.0f << true
                                      << QList<float>{1, 0, 1.28f, 1.28f} << 0;
        // The frame is complete here, with eight bytes from offset 13, and is still refused: it is
        // the position of the header that decides, not a lack of bytes. The 9s and 3F are the
        // presets of hicasFrame(), left as they were.
        QTest::newRow("header at 13: nothing") << hex("00000000000000000000000000FF06010000000000") << false << 1.0f
                                               << false << QList<float>{9, 9, 9, 9} << 0x3F;
        // Five of the six data bytes are present. Nothing may be taken over, not even the values
        // whose bytes did arrive.
        QTest::newRow("frame cut off: nothing") << hex("00FF0650012C2164") << false << 1.0f << false
                                                << QList<float>{9, 9, 9, 9} << 0x3F;
        QTest::newRow("empty block") << QByteArray() << false << 1.0f << false << QList<float>{9, 9, 9, 9} << 0x3F;
    }
    void hicasFrame()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, mph);
        QFETCH(float, correct);
        QFETCH(bool, decoded);
        QFETCH(QList<float>, values);
        QFETCH(int, flags);
        TestEnv env;
        UserPreferences prefs;
        prefs.setMph(mph);
        prefs.setSpeedCorrection(correct);
        // Both arrays are program-wide and keep what the row before left in them. The presets 9
        // and true make a refused block visible as untouched cells, and make an accepted one prove
        // that it writes false flags too.
        hicasValues.fill(9);
        hicasFlags.fill(true);
        QCOMPARE(units::decodeHicasBlock(block, prefs), decoded);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(hicasValues[std::size_t(i)], values[i]);
        // Bit k of the expected byte belongs to hicasFlags[k]: 21 hex is binary 100001, so flags 0
        // and 5 are true and the four between them false.
        for (int k = 0; k < 6; ++k)
            QCOMPARE(hicasFlags[std::size_t(k)], bool(flags >> k & 1));
    }

    void codeFrame_data()
    {
        // `cells` lists the start of the buffer after the call: the count, the codes, then at
        // least one EE. That EE is the preset of codeFrame() and shows that the decoder stopped
        // writing where the frame ended.
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QList<int>>("cells");
        // The frame comes whole from the stream and is decoded from its first byte.
        QTest::newRow("two codes") << hex("FF021122") << true << QList<int>{2, 0x11, 0x22, 0xEE, 0xEE};
        // A frame with a count of 0 is a valid answer: it is reported as copied and writes the 0.
        // That sets it apart from a block without a frame, which leaves even the count cell alone.
        QTest::newRow("count 0") << hex("FF00") << true << QList<int>{0, 0xEE, 0xEE};
        QTest::newRow("no header") << hex("0102030405") << false << QList<int>{0xEE, 0xEE};
        // The same frame as in the first row, one byte later. The decoder does not search for the
        // header; finding the start of a frame in the stream is done before it is called.
        QTest::newRow("not at the first byte") << hex("00FF021122") << false << QList<int>{0xEE, 0xEE};
        // The count says five and one code is there, so nothing is copied, not even the code that
        // came.
        QTest::newRow("cut off") << hex("FF0511") << false << QList<int>{0xEE, 0xEE};
        QTest::newRow("count byte missing") << hex("FF") << false << QList<int>{0xEE};
        // C8 announces 200 codes. The loop adds 60 of them, numbered 1 to 60, so that the block is
        // still 140 short for the first row that uses it.
        QByteArray big = hex("FFC8");
        for (int i = 0; i < 60; ++i)
            big.append(char(i + 1));
        QTest::newRow("count above 50, cut off") << big << false << QList<int>{0xEE, 0xEE};
        // 60 and 140 make the 200 codes announced, so the same bytes now form a whole frame. The
        // row above keeps its shorter block, since a QByteArray is copied on change.
        big.append(140, 0x41);
        // Every code of the frame, not only the first 50.
        QList<int> all{0xC8};
        // Differing values for the first 60 codes would expose a shifted copy; the rest are the
        // appended 41s.
        for (int i = 1; i <= 60; ++i)
            all << i;
        for (int i = 61; i <= 200; ++i)
            all << 0x41;
        // Cell 201, the first one after the count and its 200 codes, has to be untouched.
        all << 0xEE;
        QTest::newRow("count above 50") << big << true << all;
        // An inner FF 00 is two codes, not a header of no codes.
        QTest::newRow("FF 00 among the codes") << hex("FF0641FF00FF0042") << true
                                               << QList<int>{6, 0x41, 0xFF, 0x00, 0xFF, 0x00, 0x42, 0xEE};
        // An FF inside the announced length is a code like the others: the count 3 decides where
        // the frame ends, not the next FF.
        QTest::newRow("code FF") << hex("FF0300FF41") << true << QList<int>{3, 0x00, 0xFF, 0x41, 0xEE};
    }
    void codeFrame()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, copied);
        QFETCH(QList<int>, cells);
        // The three decoders expect the same frame, so each row runs through all of them. A change
        // to the frame of one unit alone would need rows of its own.
        for (auto decode : {&units::getSelfDiagDataHICAS, &units::getSelfDiagDataAirBag,
                            &units::getSelfDiagDataAirBagPast}) {
            DiagBuffer d;
            // Filled anew for each decoder; otherwise the cells written by the first could pass
            // for the work of the second.
            d.fill(0xEE);
            QCOMPARE(decode(block, d), copied);
            for (int k = 0; k < cells.size(); ++k)
                QCOMPARE(int(d[std::size_t(k)]), cells[k]);
        }
    }

    void discNoFrame_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("number");
        // Header FF 01 followed by the number. It may start at offsets up to 6: in the row "at 7"
        // the frame is complete with ten bytes, and yet it is not taken.
        QTest::newRow("at 0") << hex("FF013C00") << 0x3C;
        QTest::newRow("at 6") << hex("000000000000FF010A") << 0x0A;
        QTest::newRow("at 7: none") << hex("00000000000000FF010A") << -1;
        // The header is there but the byte with the number is missing.
        QTest::newRow("cut off: none") << hex("0000FF01") << -1;
    }
    void discNoFrame()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, number);
        const auto n = units::getDiscNoAirBag(block);
        // -1 stands for "no number". No byte from 00 to FF can take that value, so a number of 0
        // would still be told apart from none.
        QCOMPARE(n ? int(*n) : -1, number);
    }

    void hicasList_data()
    {
        QTest::addColumn<DiagBuffer>("codes");
        QTest::addColumn<QString>("text");
        // HICAS codes come in pairs, and the second byte of a pair is the one listed. The count
        // covers both bytes: a count of 2 is one pair, here 00 54, which yields the line for code
        // 54.
        QTest::newRow("no faults") << buffer({2, 0x00, 0x54}) << lines({"Code 54: No Faults"});
        // Cells 2 and 4 are listed, giving 21 and 12. The 01 and 03 in the odd cells differ from
        // zero on purpose: they must not appear in the text.
        QTest::newRow("even positions") << buffer({4, 0x01, 0x21, 0x03, 0x12})
                                        << lines({"Code 21: Vehicle speed signal", "Code 12: Motor power supply"});
        QTest::newRow("no description") << buffer({2, 0x00, 0x1A}) << lines({"Code 1A: No description"});
        QTest::newRow("10") << buffer({2, 0x00, 0x10}) << lines({"Code 10: No description"});
        // The number is written without a leading zero, "Code 5", unlike the air-bag list, which
        // writes "Code 05". The order is that of the frame.
        QTest::newRow("mixed") << buffer({4, 0x00, 0x1A, 0x00, 0x05})
                               << lines({"Code 1A: No description", "Code 5: Vehicle speed signal"});
        // Count 3 holds one pair and a single byte; the single byte is passed over.
        QTest::newRow("odd count") << buffer({3, 0x00, 0x02, 0x00}) << lines({"Code 2: LH solenoid output"});
        // "No Faults" beside a reported code never hides it, nor stands beside it.
        QTest::newRow("54 beside a code") << buffer({4, 0x00, 0x54, 0x00, 0x01}) << lines({"Code 1: RH solenoid output"});
        // Together with the row before it this covers both orders: 54 drops out whether the other
        // code comes after it or ahead of it.
        QTest::newRow("21 then 54") << buffer({4, 0x00, 0x21, 0x00, 0x54}) << lines({"Code 21: Vehicle speed signal"});
        // A single byte makes no pair, so the text is empty. The list does not claim "No Faults"
        // here: that line needs a code 54 from the unit.
        QTest::newRow("count 1") << buffer({1, 0x21}) << QString();
        QTest::newRow("count 0") << buffer({0}) << QString();
        // Every pair of the frame: 255 codes make 127 pairs and one code without its pair.
        QTest::newRow("count 255") << buffer({0xFF}, 0x33) << lines(QStringList(127, "Code 33: Engine speed signal"));
        // 52 bytes make 26 pairs. Equal codes are not merged; each pair has its own line.
        QTest::newRow("26 pairs") << buffer({52}, 0x33) << lines(QStringList(26, "Code 33: Engine speed signal"));
    }
    void hicasList()
    {
        QFETCH(DiagBuffer, codes);
        QFETCH(QString, text);
        QCOMPARE(units::listHicasCodes(codes).text, text);
    }

    void airBagList_data()
    {
        QTest::addColumn<DiagBuffer>("codes");
        QTest::addColumn<QString>("text");
        // Air-bag codes are single bytes, one line each, not pairs as with HICAS. Here a count of
        // 0 does produce a line, since an empty frame is how this unit reports that it has no
        // codes.
        QTest::newRow("none") << buffer({0}) << lines({"No DTC is detected"});
        QTest::newRow("two") << buffer({2, 0x41, 0x42})
                             << lines({"Driver Pre-tensioner (open/vb-short)", "Driver Pre-tensioner (gnd-short)"});
        // A code without a text is a fault all the same: it is listed by its number.
        QTest::newRow("unknown alone") << buffer({1, 0x10}) << lines({"Code 10: No description"});
        // An unknown code keeps its place in the list and does not hide the known one after it.
        QTest::newRow("unknown listed") << buffer({2, 0x10, 0x4A})
                                        << lines({"Code 10: No description", "Assist Pre-tensioner (gnd-short)"});
        QTest::newRow("only unknown codes") << buffer({3, 0x10, 0x20, 0xE0})
                                            << lines({"Code 10: No description", "Code 20: No description",
                                                      "Code E0: No description"});
        QTest::newRow("past code FE") << buffer({1, 0xFE}) << lines({"Code FE: No description"});
        // Two digits with a leading zero, so 05 and not 5.
        QTest::newRow("small number") << buffer({1, 0x05}) << lines({"Code 05: No description"});
        // 1A and 8A have the same text, and both lines are expected: the list shows one line per
        // code and does not remove repeated texts.
        QTest::newRow("shared text") << buffer({3, 0x1A, 0x8A, 0xB5})
                                     << lines({"Control Unit", "Control Unit", "Pass A/B deact sw (indicator)"});
        QTest::newRow("two bytes one text") << buffer({2, 0x81, 0x82})
                                            << lines({"Satellite sens rh (unit fail)", "Satellite sens rh (unit fail)"});
        QTest::newRow("last entry") << buffer({1, 0xEF}) << lines({"Indefinite Failures (Airbag)"});
        // Every code the frame carries, 255 of them too.
        QTest::newRow("count 255") << buffer({0xFF}, 0x10)
                                   << lines(QStringList(255, QStringLiteral("Code 10: No description")));
        // 51 codes with a known text give 51 lines, so the length of the list follows the count
        // for known codes just as it does for unknown ones.
        QTest::newRow("count 51, known") << buffer({51}, 0x41)
                                         << lines(QStringList(51, "Driver Pre-tensioner (open/vb-short)"));
    }
    void airBagList()
    {
        QFETCH(DiagBuffer, codes);
        QFETCH(QString, text);
        QCOMPARE(units::listAirBagCodes(codes).text, text);
    }

    // Guards the text table as a whole: 107 of the 256 byte values have a text, and these use 51
    // different wordings, because several codes share one. A code added, lost or worded
    // differently by mistake shifts one of the two totals.
    void airBagTableSize()
    {
        int withText = 0;
        QSet<QString> texts;
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would
        // not end.
        for (int b = 0; b < 256; ++b)
            if (const auto t = units::airBagCodeText(std::uint8_t(b))) {
                ++withText;
                texts << *t;
            }
        QCOMPARE(withText, 107);
        QCOMPARE(texts.size(), 51);
    }

    // One block in one state: the bytes sent, the state and threshold after it.
    void replySteps_data()
    {
        using C = HicasAirBagChains;
        QTest::addColumn<ReceiveState>("state");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("actTest");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<ReceiveState>("after");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("failures");
        // No threshold set by a chain step in this table is 7 (they are 1, 6, 9, 22, 30, 50 and
        // 54), so a 7 afterwards means that the step left the threshold alone.
        const int keep = 7; // the threshold the test starts with
        // The answer to a command is its bitwise complement: the stop 30 is answered by CF, D1 by
        // 2E, C1 by 3E, 9F by 60, 0A by F5 and 5A by A5. Each answer releases the next command,
        // and F0 starts the stream.
        QTest::newRow("kHicasCodesStop echo") << ReceiveState(C::kHicasCodesStop) << hex("CF") << false << hex("D1") << ReceiveState(C::kHicasCodesCommand) << keep << 0;
        // The awaited byte is searched for in the whole block, so noise before or after it does
        // not stall the chain.
        QTest::newRow("kHicasCodesStop echo among others") << ReceiveState(C::kHicasCodesStop) << hex("12CF34") << false << hex("D1") << ReceiveState(C::kHicasCodesCommand) << keep << 0;
        // A doubled answer in one block still releases one command; sending D1 twice would put the
        // unit and the chain out of step.
        QTest::newRow("kHicasCodesStop echo twice") << ReceiveState(C::kHicasCodesStop) << hex("CFCF") << false << hex("D1") << ReceiveState(C::kHicasCodesCommand) << keep << 0;
        // D1 is the command itself and not its complement 2E, so nothing is sent and the chain
        // goes on waiting.
        QTest::newRow("kHicasCodesCommand wrong byte") << ReceiveState(C::kHicasCodesCommand) << hex("D1") << false << QByteArray() << ReceiveState(C::kHicasCodesCommand) << keep << 0;
        // F0 goes out together with a new read threshold: from here on a stream is read, no longer
        // single answers.
        QTest::newRow("kHicasCodesCommand echo") << ReceiveState(C::kHicasCodesCommand) << hex("2E") << false << hex("F0") << ReceiveState(C::kHicasCodes) << 30 << 0;
        QTest::newRow("kHicasClearStop echo") << ReceiveState(C::kHicasClearStop) << hex("CF") << false << hex("C1") << ReceiveState(C::kHicasClearCommand) << keep << 0;
        QTest::newRow("kHicasClearCommand echo") << ReceiveState(C::kHicasClearCommand) << hex("3E") << false << hex("F0") << ReceiveState(C::kHicasCleared) << 50 << 0;
        QTest::newRow("kHicasClearCommand echo twice") << ReceiveState(C::kHicasClearCommand) << hex("3E3E") << false << hex("F0") << ReceiveState(C::kHicasCleared) << 50 << 0;
        // CF is a late answer to the stop. It is skipped and the 3E behind it counts.
        QTest::newRow("kHicasClearCommand stale byte then echo") << ReceiveState(C::kHicasClearCommand) << hex("CF3E") << false << hex("F0") << ReceiveState(C::kHicasCleared) << 50 << 0;
        QTest::newRow("kHicasDisplayStop echo") << ReceiveState(C::kHicasDisplayStop) << hex("CF") << false << hex("9F") << ReceiveState(C::kHicasDisplayCommand) << keep << 0;
        QTest::newRow("kHicasDisplayCommand echo") << ReceiveState(C::kHicasDisplayCommand) << hex("60") << false << hex("F0") << ReceiveState(C::kHicasDisplay) << 22 << 0;
        // The logging chain sets the threshold to 1 at this step, whereas the display chain in the
        // row above leaves it as it was.
        QTest::newRow("kHicasLogStop echo") << ReceiveState(C::kHicasLogStop) << hex("CF") << false << hex("9F") << ReceiveState(C::kHicasLogCommand) << 1 << 0;
        QTest::newRow("kHicasLogCommand echo") << ReceiveState(C::kHicasLogCommand) << hex("60") << false << hex("F0") << ReceiveState(C::kHicasLogging) << 22 << 0;
        // After a stop nothing is awaited: neither the stop's answer nor a 60 may start the stream
        // again.
        QTest::newRow("kHicasStopped rests") << ReceiveState(C::kHicasStopped) << hex("CFCF60") << false << QByteArray() << ReceiveState(C::kHicasStopped) << keep << 0;
        QTest::newRow("kHicasTestStop echo") << ReceiveState(C::kHicasTestStop) << hex("CF") << false << hex("0A") << ReceiveState(C::kHicasTestCommand) << keep << 0;
        // Register and value are answered by the same byte, not by the complement as commands are:
        // 01 by 01, and in the air-bag rows AB by AB and AC by AC.
        QTest::newRow("kHicasTestCommand echo") << ReceiveState(C::kHicasTestCommand) << hex("F5") << false << hex("01") << ReceiveState(C::kHicasTestRegister) << keep << 0;
        // Both 01 bytes belong to this one step. If the second were taken as the answer to the
        // value, the chain would move on before the unit had confirmed the value.
        QTest::newRow("kHicasTestRegister echo twice") << ReceiveState(C::kHicasTestRegister) << hex("0101") << false << hex("01") << ReceiveState(C::kHicasTestValue) << keep << 0;
        QTest::newRow("kHicasTestValue echo twice") << ReceiveState(C::kHicasTestValue) << hex("0101") << false << hex("F0") << ReceiveState(C::kHicasTestStream) << 6 << 0;
        QTest::newRow("kHicasTestValue from idle") << ReceiveState(C::kHicasTestValue) << hex("01") << false << hex("F0") << ReceiveState(C::kHicasTestStream) << 6 << 0;
        // With the test started from the display, the last answer leads back to it: 9F asks for
        // the display stream in place of F0 for the test stream.
        QTest::newRow("kHicasTestValue from the display") << ReceiveState(C::kHicasTestValue) << hex("01") << true << hex("9F") << ReceiveState(C::kHicasDisplayCommand) << keep << 0;
        QTest::newRow("kAirBagCodesStop echo") << ReceiveState(C::kAirBagCodesStop) << hex("CF") << false << hex("D1") << ReceiveState(C::kAirBagCodesCommand) << keep << 0;
        QTest::newRow("kAirBagCodesCommand echo") << ReceiveState(C::kAirBagCodesCommand) << hex("2E") << false << hex("F0") << ReceiveState(C::kAirBagCodes) << 30 << 0;
        QTest::newRow("kAirBagClearStop echo") << ReceiveState(C::kAirBagClearStop) << hex("CF") << false << hex("C1") << ReceiveState(C::kAirBagClearCommand) << keep << 0;
        QTest::newRow("kAirBagClearCommand echo") << ReceiveState(C::kAirBagClearCommand) << hex("3E") << false << hex("F0") << ReceiveState(C::kAirBagCleared) << 50 << 0;
        QTest::newRow("kAirBagClearCommand echo twice") << ReceiveState(C::kAirBagClearCommand) << hex("3E3E") << false << hex("F0") << ReceiveState(C::kAirBagCleared) << 50 << 0;
        // Here 00 is the unit's refusal. If the right answer 3E is in the same block, it wins in
        // either order, and no failure line appears.
        QTest::newRow("kAirBagClearCommand failure then echo") << ReceiveState(C::kAirBagClearCommand) << hex("003E") << false << hex("F0") << ReceiveState(C::kAirBagCleared) << 50 << 0;
        QTest::newRow("kAirBagClearCommand echo then failure") << ReceiveState(C::kAirBagClearCommand) << hex("3E00") << false << hex("F0") << ReceiveState(C::kAirBagCleared) << 50 << 0;
        // A refusal alone writes one failure line and leaves the state as it is, with nothing
        // sent. What happens next is decided outside this step; airBagClearFails() shows it.
        QTest::newRow("kAirBagClearCommand failure only") << ReceiveState(C::kAirBagClearCommand) << hex("00") << false << QByteArray() << ReceiveState(C::kAirBagClearCommand) << keep << 1;
        QTest::newRow("kAirBagClearCommand failure, one line a block") << ReceiveState(C::kAirBagClearCommand) << hex("0012CF") << false << QByteArray() << ReceiveState(C::kAirBagClearCommand) << keep << 1;
        // Once the clear is confirmed, a late 00 must not add a failure line any more.
        QTest::newRow("kAirBagCleared ignores") << ReceiveState(C::kAirBagCleared) << hex("3E00CF") << false << QByteArray() << ReceiveState(C::kAirBagCleared) << keep << 0;
        // The past codes take one step more than the current ones: after the command 5A comes the
        // register AB, and its answer releases F0. The number of the unit is read the same way
        // with register AC.
        QTest::newRow("kAirBagPastStop echo") << ReceiveState(C::kAirBagPastStop) << hex("CF") << false << hex("5A") << ReceiveState(C::kAirBagPastCommand) << keep << 0;
        QTest::newRow("kAirBagPastCommand echo") << ReceiveState(C::kAirBagPastCommand) << hex("A5") << false << hex("AB") << ReceiveState(C::kAirBagPastRegister) << keep << 0;
        QTest::newRow("kAirBagPastRegister echo") << ReceiveState(C::kAirBagPastRegister) << hex("AB") << false << hex("F0") << ReceiveState(C::kAirBagPastCodes) << 54 << 0;
        QTest::newRow("kAirBagPastRegister echo twice") << ReceiveState(C::kAirBagPastRegister) << hex("ABAB") << false << hex("F0") << ReceiveState(C::kAirBagPastCodes) << 54 << 0;
        QTest::newRow("kDiscNoStop echo") << ReceiveState(C::kDiscNoStop) << hex("CF") << false << hex("5A") << ReceiveState(C::kDiscNoCommand) << keep << 0;
        QTest::newRow("kDiscNoCommand echo") << ReceiveState(C::kDiscNoCommand) << hex("A5") << false << hex("AC") << ReceiveState(C::kDiscNoRegister) << keep << 0;
        QTest::newRow("kDiscNoRegister echo") << ReceiveState(C::kDiscNoRegister) << hex("AC") << false << hex("F0") << ReceiveState(C::kDiscNo) << 9 << 0;
    }
    void replySteps()
    {
        QFETCH(ReceiveState, state);
        QFETCH(QByteArray, block);
        QFETCH(bool, actTest);
        QFETCH(QByteArray, sent);
        QFETCH(ReceiveState, after);
        QFETCH(int, threshold);
        QFETCH(int, failures);
        LineRig rig;
        QStringList calls;
        RecordingHost host(calls);
        // The failure line needs a window to arrive in. If the names were not open, the rows that
        // expect one failure would count none.
        host.open << HicasAirBagChains::kHicasCodesWindow << HicasAirBagChains::kAirBagCodesWindow;
        // Not called directly below: the dispatcher hands the block to the state's step, and the
        // step belongs to this object.
        HicasAirBagChains chains(rig.link, host.windows(), rig.view.runState(), rig.view.prefs);
        QVERIFY(rig.open());
        rig.view.runState().setHicasTestFromDisplay(actTest);
        // Set after the port is open and before the block is dispatched, so the comparison below
        // sees what the step itself did.
        rig.link.linkPort().setReadThreshold(7);
        rig.link.setState(state);
        const int progress = rig.link.progress();
        // The block is handed to the state directly instead of through the line. Reading and
        // splitting of input therefore play no part; what the step sends does go through the port
        // and is read back from the line.
        rig.link.receiveStates().dispatcher().dispatch(state, block);
        QCOMPARE(sentAfter(rig.line), sent);
        QCOMPARE(rig.link.state(), after);
        QCOMPARE(rig.link.port().readThreshold(), threshold);
        QCOMPARE(int(calls.count("Failed to reset Diagnostic Codes !!!")), failures);
        // The progress moves by 5 per block, also when the block did not contain the awaited byte.
        QCOMPARE(rig.link.progress(), progress + 5);
    }

    // The first step of every chain, from a link at rest: state, threshold 1, the stop byte.
    void firstSteps()
    {
        using C = HicasAirBagChains;
        // Each chain has a stop state of its own although the byte sent is the same 30. The state
        // is what later tells for whom the answer CF is meant, so two chains must not share one.
        const std::pair<void (HicasAirBagChains::*)(), ReceiveState> steps[] = {
            {&C::beginHicasCodes, C::kHicasCodesStop},
            {&C::beginHicasClear, C::kHicasClearStop},
            {&C::beginHicasDisplay, C::kHicasDisplayStop},
            {&C::beginHicasLogging, C::kHicasLogStop},
            {&C::stopHicasStream, C::kHicasStopped},
            {&C::beginSimulatedDrive, C::kHicasTestStop},
            {&C::beginAirBagCodes, C::kAirBagCodesStop},
            {&C::beginAirBagClear, C::kAirBagClearStop},
            {&C::beginAirBagPastCodes, C::kAirBagPastStop},
            {&C::beginDiscNumber, C::kDiscNoStop},
        };
        // A new rig for each step, so that none starts from the state or the unread bytes of the
        // one before.
        for (auto [step, state] : steps) {
            LineRig rig;
            QStringList calls;
            RecordingHost host(calls);
            HicasAirBagChains c(rig.link, host.windows(), rig.view.runState(), rig.view.prefs);
            QVERIFY(rig.open());
            // Any value other than 1 would do: it shows that the step lowers the threshold itself.
            // With a higher one left over from a stream, the single answer byte would not reach
            // the threshold.
            rig.link.linkPort().setReadThreshold(56);
            (c.*step)();
            QCOMPARE(sentAfter(rig.line), hex("30"));
            QCOMPARE(rig.link.state(), state);
            QCOMPARE(rig.link.port().readThreshold(), 1);
        }
    }

    // The streaming states: what each block hands on, in order.
    void streamStates_data()
    {
        using C = HicasAirBagChains;
        QTest::addColumn<ReceiveState>("state");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<bool>("actTest");
        QTest::addColumn<QStringList>("calls");
        // A frame is handed on once the header after it has come.
        const QByteArray frame = hex("FF063C005A055028FF063C005A055028FF06");
        // The block holds two complete frames and the header of a third, and the display is still
        // refreshed once, not once per frame.
        QTest::newRow("kHicasDisplay display only") << ReceiveState(C::kHicasDisplay) << frame << false << false << QStringList{"display"};
        // The order is part of the expectation: display first, then the log record, and last the
        // release of the SIMULATED DRIVE button.
        QTest::newRow("kHicasDisplay display, log, drive") << ReceiveState(C::kHicasDisplay) << frame << true << true << QStringList{"display", "log", "drive"};
        // A block without a frame still refreshes the display, but adds no log record.
        QTest::newRow("kHicasDisplay no frame") << ReceiveState(C::kHicasDisplay) << hex("0000") << true << true << QStringList{"display", "drive"};
        // Five data bytes of six: the display is refreshed but no record is written, although
        // logging is on.
        QTest::newRow("kHicasDisplay cut frame") << ReceiveState(C::kHicasDisplay) << hex("00FF063C005A05") << true << false << QStringList{"display"};
        QTest::newRow("kHicasLogging no frame") << ReceiveState(C::kHicasLogging) << hex("0000") << false << false << QStringList{};
        QTest::newRow("kHicasLogging cut frame") << ReceiveState(C::kHicasLogging) << hex("FF063C005A0550") << false << false << QStringList{};
        // In the logging state a frame is recorded although the logging flag is false. That flag
        // matters for the display state, where logging runs beside the gauges.
        QTest::newRow("kHicasLogging logs") << ReceiveState(C::kHicasLogging) << frame << false << false << QStringList{"log"};
        // This state looks for an FF near the start of the block and does not decode anything.
        // Found at offset 1 it releases the button; at offset 4, in the next row, it does not.
        QTest::newRow("kHicasTestStream FF at 1") << ReceiveState(C::kHicasTestStream) << hex("00FF05010000") << false << false << QStringList{"drive"};
        QTest::newRow("kHicasTestStream FF at 4") << ReceiveState(C::kHicasTestStream) << hex("00000000FF05") << false << false << QStringList{};
        QTest::newRow("kHicasTestStream short block") << ReceiveState(C::kHicasTestStream) << hex("00") << false << false << QStringList{};
        // A code frame counts once the next header confirms it.
        QTest::newRow("kHicasCodes codes") << ReceiveState(C::kHicasCodes) << hex("FF020021FF020021FF02") << false << false << QStringList{"codes 2"};
        // The same bytes as in the row above, once and without a following header, so they may
        // still be a chance match and are not shown.
        QTest::newRow("kHicasCodes unconfirmed") << ReceiveState(C::kHicasCodes) << hex("FF020021") << false << false << QStringList{};
        QTest::newRow("kHicasCodes no frame") << ReceiveState(C::kHicasCodes) << hex("0000") << false << false << QStringList{};
        // The leading 00 is passed over: in a stream the header may start later than the first
        // byte, whereas the decoders tested in codeFrame() want it at the start.
        QTest::newRow("kAirBagCodes codes") << ReceiveState(C::kAirBagCodes) << hex("00FF0141FF0141FF01") << false << false << QStringList{"codes 1"};
        QTest::newRow("kAirBagPastCodes codes") << ReceiveState(C::kAirBagPastCodes) << hex("FF03414243FF03414243FF03") << false << false << QStringList{"codes 3"};
        QTest::newRow("kDiscNo number") << ReceiveState(C::kDiscNo) << hex("FF013CFF013CFF01") << false << false << QStringList{"disc 3c"};
        // 3C is present but no header FF 01, so the window gets no number.
        QTest::newRow("kDiscNo no frame") << ReceiveState(C::kDiscNo) << hex("000000000000003C") << false << false << QStringList{};
    }
    void streamStates()
    {
        QFETCH(ReceiveState, state);
        QFETCH(QByteArray, block);
        QFETCH(bool, logging);
        QFETCH(bool, actTest);
        QFETCH(QStringList, calls);
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        QStringList seen;
        RecordingHost host(seen);
        using C = HicasAirBagChains;
        // All windows are open, so a missing call means that the state held the data back and not
        // that it had no window.
        host.open << C::kHicasClassicDisplayWindow << C::kHicasLoggingWindow << C::kHicasActiveTestWindow << C::kHicasCodesWindow
                  << C::kAirBagCodesWindow << C::kAirBagPastCodesWindow << C::kDiscNumberWindow;
        RunState run;
        UserPreferences prefs;
        C chains(link, host.windows(), run, prefs);
        // Set after the chains were built: they consult the run state when a block arrives, not
        // when they are constructed.
        run.setHicasLogging(logging);
        run.setHicasTestFromDisplay(actTest);
        link.setState(state);
        link.receiveStates().dispatcher().dispatch(state, block);
        QCOMPARE(seen, calls);
        // Streaming states stay where they are, with or without a frame in the block, so the next
        // block finds the same step.
        QCOMPARE(link.state(), state);
    }

    // The modern display gets the frames when the preference asks for it.
    void modernDisplay()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        QStringList seen;
        RecordingHost host(seen);
        // The classic window is left closed, so the one "display" expected below can only have
        // come through the modern name.
        host.open << HicasAirBagChains::kHicasModernDisplayWindow;
        RunState run;
        UserPreferences prefs;
        HicasAirBagChains chains(link, host.windows(), run, prefs);
        prefs.setModernGauges(true);
        // A single frame with no header after it is enough, because the display is refreshed even
        // for a block without a frame. This test is about the choice of the window, not about
        // decoding.
        QByteArray frame = hex("FF063C005A055028");
        link.receiveStates().dispatcher().dispatch(HicasAirBagChains::kHicasDisplay, frame);
        QCOMPARE(seen, QStringList{"display"});
    }

    // The buttons: first step, window, buttons; a window that is not built changes nothing.
    void buttons_data()
    {
        using C = HicasAirBagChains;
        // Index into the `click` table of buttons(); the order of both has to match. Numbers below
        // 4 are HICAS, the others air bag.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<ReceiveState>("state");
        QTest::newRow("HICAS codes") << 0 << HicasAirBagChains::kHicasCodesWindow << hex("30") << ReceiveState(C::kHicasCodesStop);
        QTest::newRow("HICAS display") << 1 << HicasAirBagChains::kHicasClassicDisplayWindow << hex("30") << ReceiveState(C::kHicasDisplayStop);
        QTest::newRow("HICAS logging") << 2 << HicasAirBagChains::kHicasLoggingWindow << hex("30") << ReceiveState(C::kHicasLogStop);
        // Opening the active test window sends nothing and leaves the unit idle. The exchange
        // starts with the SIMULATED DRIVE button inside it.
        QTest::newRow("HICAS active test") << 3 << HicasAirBagChains::kHicasActiveTestWindow << QByteArray() << ReceiveState(ConnectStates::kHicasIdle);
        QTest::newRow("air-bag codes") << 4 << HicasAirBagChains::kAirBagCodesWindow << hex("30") << ReceiveState(C::kAirBagCodesStop);
        QTest::newRow("air-bag past codes") << 5 << HicasAirBagChains::kAirBagPastCodesWindow << hex("30") << ReceiveState(C::kAirBagPastStop);
        QTest::newRow("air-bag number") << 6 << HicasAirBagChains::kDiscNumberWindow << hex("30") << ReceiveState(C::kDiscNoStop);
    }
    void buttons()
    {
        QFETCH(int, which);
        QFETCH(QString, window);
        QFETCH(QByteArray, sent);
        QFETCH(ReceiveState, state);
        LineRig rig;
        QStringList seen;
        RecordingHost host(seen);
        UnitFunctions units(rig.link, rig.link, rig.view, host.windows(), {}, {});
        QVERIFY(rig.open());
        const bool hicas = which < 4;
        const UnitControl group = hicas ? UnitControl::HicasFunctions : UnitControl::AirBagFunctions;
        rig.view.setControlEnabled(group, true);
        // The same order as the numbers in buttons_data().
        void (UnitFunctions::*click[])() = {
            &UnitFunctions::showHicasCodes,     &UnitFunctions::showHicasDisplay,
            &UnitFunctions::showHicasLogging,  &UnitFunctions::showHicasActiveTest,
            &UnitFunctions::showAirBagCodes,    &UnitFunctions::showAirBagPastCodes,
            &UnitFunctions::showAirBagDiscNumber,
        };
        rig.link.setState(hicas ? ReceiveState(ConnectStates::kHicasIdle) : ReceiveState(ConnectStates::kAirBagIdle));
        (units.*click[which])(); // no window built
        QCOMPARE(sentAfter(rig.line), QByteArray());
        // With no window to show, the click must not switch the group off: there would be no
        // window whose closing could switch it on again.
        QVERIFY(rig.view.controlEnabled(group));
        host.open << window;
        (units.*click[which])();
        QCOMPARE(sentAfter(rig.line), sent);
        const ReceiveState idle = hicas ? ReceiveState(ConnectStates::kHicasIdle) : ReceiveState(ConnectStates::kAirBagIdle);
        // For a button that sends nothing the idle state has to remain, otherwise the state named
        // in the row.
        QCOMPARE(rig.link.state(), sent.isEmpty() ? idle : state);
        // The group stays off while its window is open, so a second function cannot start an
        // exchange on the same line.
        QVERIFY(!rig.view.controlEnabled(group));
    }

    // The log analyser does not touch the unit: the link stays idle and the HICAS buttons stay on,
    // in contrast to the functions in buttons().
    void logAnalyser()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        QStringList seen;
        RecordingHost host(seen);
        host.open << UnitFunctions::kLogAnalyser;
        UnitFunctions units(link, link, view, host.windows(), {}, {});
        view.setControlEnabled(UnitControl::HicasFunctions, true);
        link.setState(ConnectStates::kHicasIdle);
        units.showHicasLogAnalyser();
        QCOMPARE(link.state(), ReceiveState(ConnectStates::kHicasIdle));
        QVERIFY(view.controlEnabled(UnitControl::HicasFunctions));
    }

    // SIMULATED DRIVE by state, and what closing the window does.
    void simulatedDrive_data()
    {
        using C = HicasAirBagChains;
        QTest::addColumn<ReceiveState>("state");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("actTest");
        // From idle the test begins with the stop byte and the flag stays false, so it will end in
        // the test stream.
        QTest::newRow("idle") << ReceiveState(ConnectStates::kHicasIdle) << hex("30") << false;
        // The running display is stopped first, and the flag remembers that the chain has to
        // return to it.
        QTest::newRow("display") << ReceiveState(C::kHicasDisplay) << hex("30") << true;
        // While logging alone, the click sends nothing and the state stays, so the recording is
        // not interrupted. The same holds in the next row, where the test stream is already
        // running.
        QTest::newRow("logging only") << ReceiveState(C::kHicasLogging) << QByteArray() << false;
        QTest::newRow("test stream") << ReceiveState(C::kHicasTestStream) << QByteArray() << false;
    }
    void simulatedDrive()
    {
        QFETCH(ReceiveState, state);
        QFETCH(QByteArray, sent);
        QFETCH(bool, actTest);
        LineRig rig;
        QStringList seen;
        RecordingHost host(seen);
        int reconnects = 0;
        UnitFunctions units(rig.link, rig.link, rig.view, host.windows(), [&] { ++reconnects; }, {});
        QVERIFY(rig.open());
        // Built after the units and therefore destroyed before them, as it keeps a pointer to
        // them.
        HicasActiveTestWindow w(nullptr, &units);
        QVERIFY(w.btnSimulatedDrive()->isEnabled());
        rig.link.setState(state);
        w.startSimulatedDrive();
        QVERIFY(!w.btnSimulatedDrive()->isEnabled());
        QCOMPARE(sentAfter(rig.line), sent);
        QCOMPARE(rig.link.state(), sent.isEmpty() ? state : ReceiveState(HicasAirBagChains::kHicasTestStop));
        QCOMPARE(rig.view.runState().hicasTestFromDisplay(), actTest);
        // The call that the stream states make once data arrives, recorded as "drive" in
        // streamStates(). Until then the button stays off, so a second click cannot start the
        // exchange again halfway.
        w.enableSimulatedDrive();
        QVERIFY(w.btnSimulatedDrive()->isEnabled());
    }

    void activeTestClose_data()
    {
        using C = HicasAirBagChains;
        QTest::addColumn<ReceiveState>("state");
        QTest::addColumn<bool>("actTest");
        // `late` holds the unit's answers, given one at a time after the window has closed; `sent`
        // is what the program writes in total, including the request 0A that went out before the
        // closing.
        QTest::addColumn<QByteArray>("late");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("reconnects");
        const QByteArray none;
        // The test stream has no other user, so closing the window leads to one reconnect. In the
        // next row the display still needs its stream, and closing changes nothing on the line.
        QTest::newRow("test stream") << ReceiveState(C::kHicasTestStream) << false << none << none << 1;
        QTest::newRow("display") << ReceiveState(C::kHicasDisplay) << true << none << none << 0;
        // Closed while the unit's echoes are late: the register and value complete the
        // exchange, the test stream never starts; a stop leaves the unit at rest, then the
        // display's stream resumes (9F).
        QTest::newRow("test from the display, waiting") << ReceiveState(C::kHicasTestCommand) << true << hex("F5 01 01 CF") << hex("0A 01 01 30 9F") << 0;
        // Traced: 0A is answered by F5 and releases the register 01, its answer releases the value
        // 01, and the answer to that releases the stop 30 in place of F0. When CF has confirmed
        // the stop, the reconnect follows.
        QTest::newRow("test from idle, waiting") << ReceiveState(C::kHicasTestCommand) << false << hex("F5 01 01 CF") << hex("0A 01 01 30") << 1;
        // The echoes never come: the drive's own register and value, the only bytes safe as
        // whichever of them the unit waits for, the value once more (lost on its way, it would
        // be awaited still); then nothing: a stop taken for the value would run the test with
        // 0x30. The user is asked for an ignition cycle instead of the reconnect.
        QTest::newRow("test from idle, no answer") << ReceiveState(C::kHicasTestCommand) << false << none << hex("0A 01 01 01") << 0;
        QTest::newRow("idle, no test run") << ReceiveState(ConnectStates::kHicasIdle) << false << none << none << 1;
        // The logging goes on after the window has closed, so neither a stop nor a reconnect may
        // happen.
        QTest::newRow("logging only") << ReceiveState(C::kHicasLogging) << false << none << none << 0;
    }
    void activeTestClose()
    {
        QFETCH(ReceiveState, state);
        QFETCH(bool, actTest);
        QFETCH(QByteArray, late);
        QFETCH(QByteArray, sent);
        QFETCH(int, reconnects);
        LineRig rig;
        QStringList seen;
        RecordingHost host(seen);
        int count = 0;
        UnitFunctions units(rig.link, rig.link, rig.view, host.windows(), [&] { ++count; }, {});
        QVERIFY(rig.open());
        HicasActiveTestWindow w(nullptr, &units);
        w.show();
        // This state has to be reached by really sending the request: setting the state alone
        // would leave the 0A off the wire, and the answers that follow would belong to nothing.
        if (state == HicasAirBagChains::kHicasTestCommand)
            units.chains().sendSimulatedDriveCommand(); // the test's request is on its way
        else
            rig.link.setState(state);
        rig.link.linkPort().setReadThreshold(1); // the test step's echoes are read byte by byte
        rig.view.runState().setHicasTestFromDisplay(actTest);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // The mark is taken back at once, also while answers are still outstanding. The row "test
        // from the display" shows that the return to the display works nevertheless.
        QVERIFY(!rig.view.runState().hicasTestFromDisplay());
        // The unit's late answers, each after the byte it answers.
        QByteArray wire;
        // After each answer but the last, the loop waits for the byte it releases: with k = 0 the
        // wire has to hold two bytes, 0A and the first 01. The last answer may release nothing, as
        // CF does in the row from idle, so there the loop does not wait.
        for (qsizetype k = 0; k < late.size(); ++k) {
            rig.line.reply(late.mid(k, 1));
            // The request's own 0A is on the wire before the first answer.
            QVERIFY(waitFor([&] { return (wire += sentAfter(rig.line, 5)).size() > k + 1 || k + 1 == late.size(); }, 3000));
        }
        // Reading the line also empties it, so the pieces are added up in `wire`. The long limit
        // leaves room for the row without answers, where the program has to give up waiting by
        // itself.
        QVERIFY2(waitFor([&] { return (wire += sentAfter(rig.line, 5)) == sent && count == reconnects; }, 10000),
                 qPrintable(wire.toHex(' ') + QStringLiteral(", %1 reconnects").arg(count)));
        // Looks for another 100 ms whether something is sent after the expected bytes; one stop
        // too many would show up here.
        QCOMPARE(wire + sentAfter(rig.line, 100), sent);
        QCOMPARE(count, reconnects);
    }

    void windowTexts()
    {
        TestEnv env;
        // Built without units: titles and labels must not depend on a connection.
        HicasCodesWindow h(nullptr, nullptr);
        QCOMPARE(h.windowTitle(), QString("Self Diagnostics HICAS"));
        QCOMPARE(h.codesBox()->title(), QString("Diagnostic Codes"));
        AirBagCodesWindow a(nullptr, nullptr);
        QCOMPARE(a.windowTitle(), QString("Self Diagnostics AirBag"));
        QCOMPARE(a.btnReset()->text(), QString("Clear"));
        // There is nothing to clear before a list has been shown; displayCodes() switches the
        // button on, as the next test checks.
        QVERIFY(!a.btnReset()->isEnabled());
        AirBagPastCodesWindow p(nullptr, nullptr);
        QCOMPARE(p.windowTitle(), QString("Past Self Diagnostics AirBag"));
        QCOMPARE(p.codesBox()->title(), QString("Past Diagnostic Codes"));
        QCOMPARE(p.noteLabel()->text(), QString("Note: Past Diagnostic Codes can not be cleared."));
        AirBagDiscNumberWindow d(nullptr, nullptr);
        QCOMPARE(d.windowTitle(), QString("ECU Discriminated Number"));
        d.displayDiscNumber(0x3C);
        QCOMPARE(d.lblECUDiscNo()->text(), QString("ECU Discriminated No : 3C"));
        d.displayDiscNumber(0x0A);
        // The label drops the leading zero: 0A is shown as "A".
        QCOMPARE(d.lblECUDiscNo()->text(), QString("ECU Discriminated No : A"));
        HicasActiveTestWindow t(nullptr, nullptr);
        QCOMPARE(t.windowTitle(), QString("Active Test HICAS"));
        QCOMPARE(t.btnSimulatedDrive()->text(), QString("SIMULATED DRIVE"));
    }

    // The list with its inserted lines: the next frame rewrites it, even an unchanged one.
    void insertedLinesGoWithTheNextListing()
    {
        TestEnv env;
        AirBagCodesWindow w(nullptr, nullptr);
        const DiagBuffer codes = buffer({1, 0x41});
        w.displayCodes(codes);
        QVERIFY(w.btnReset()->isEnabled());
        w.insertLine("****  Resetting Diagnostic Codes  ****");
        w.insertLine("Failed to reset Diagnostic Codes !!!");
        // Inserted lines go below the codes in the order of the calls, and the codes stay in
        // place.
        QCOMPARE(w.faultText(), lines({"Driver Pre-tensioner (open/vb-short)", "****  Resetting Diagnostic Codes  ****",
                                       "Failed to reset Diagnostic Codes !!!"}));
        // The same codes again. A window that skipped unchanged lists to save work would leave the
        // two reset lines standing.
        w.displayCodes(codes);
        QCOMPARE(w.faultText(), lines({"Driver Pre-tensioner (open/vb-short)"}));
        // The text widget gives its line breaks as a single LF, while faultText() keeps CR LF,
        // hence the different ending.
        QCOMPARE(w.txtFaults()->toPlainText(), QString("Driver Pre-tensioner (open/vb-short)\n"));

        HicasCodesWindow h(nullptr, nullptr);
        h.displayCodes(buffer({4, 0x00, 0x54, 0x00, 0x01}));
        // "No Faults" beside a code is not listed; a later line follows the list.
        h.insertLine("X");
        QCOMPARE(h.faultText(), lines({"Code 1: RH solenoid output", "X"}));
        h.displayCodes(buffer({2, 0x00, 0x54}));
        h.insertLine("X");
        QCOMPARE(h.faultText(), lines({"Code 54: No Faults", "X"}));
    }

    // Against the simulated units: every chain to its window, and the reconnect on close.
    void hicasCodesEndToEnd()
    {
        TestEnv env;
        SimUnits sim({"--hicas-part", "AB123", "--codes-hicas", "00 21 00 05 00 1A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        rig.connect.connectHicas();
        // The connect runs on after the call has returned. The part number arriving in the view
        // shows that the unit has answered, and only then is a button used.
        QVERIFY(waitFor([&] { return rig.view.hicas == "AB123"; }, 5000));
        rig.units.showHicasCodes();
        // Switched off by the click itself, without waiting for the unit.
        QVERIFY(!rig.view.controlEnabled(UnitControl::HicasFunctions));
        auto *w = rig.window<HicasCodesWindow>(HicasAirBagChains::kHicasCodesWindow);
        QVERIFY(w);
        // The unit's six bytes are three pairs, 00 21, 00 05 and 00 1A, and the second byte of
        // each gives a line.
        const QString expected = lines({"Code 21: Vehicle speed signal", "Code 5: Vehicle speed signal",
                                        "Code 1A: No description"});
        QVERIFY2(waitFor([&] { return w->faultText() == expected; }, 5000), qPrintable(w->faultText()));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasCodes));
        grab(w, "HicasCodesWindow");
        w->close();
        // Closing the window starts the reconnect, and the buttons return when that is done. The
        // state is compared afterwards, since before that it may still belong to the connect.
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::HicasFunctions); }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(ConnectStates::kHicasIdle));
    }

    void hicasStreamsEndToEnd()
    {
        TestEnv env;
        // The same six data bytes as in hicasFrame_data(), so the values 80, 150, 0.5 and 0.05 and
        // the flags 0 and 5 are expected here too.
        SimUnits sim({"--hicas-data", "50 01 2C 21 64 0A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        QVERIFY(connectHicas(rig));

        // Simulated drive from idle: the test stream switches the button on again.
        rig.units.showHicasActiveTest();
        auto *t = rig.window<HicasActiveTestWindow>(HicasAirBagChains::kHicasActiveTestWindow);
        QVERIFY(t);
        QVERIFY(!rig.view.controlEnabled(UnitControl::HicasFunctions));
        QCOMPARE(rig.link.state(), ReceiveState(ConnectStates::kHicasIdle));
        t->startSimulatedDrive();
        QVERIFY(!t->btnSimulatedDrive()->isEnabled());
        QVERIFY(waitFor([&] { return t->btnSimulatedDrive()->isEnabled(); }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasTestStream));
        grab(t, "HicasActiveTestWindow");
        t->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::HicasFunctions); }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(ConnectStates::kHicasIdle));
        QVERIFY(!rig.view.runState().hicasTestFromDisplay());

        // The data stream decodes into the program-wide values.
        hicasValues.fill(0);
        rig.units.chains().beginHicasDisplay();
        QVERIFY(waitFor([&] { return hicasValues[0] == 80.0f; }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasDisplay));
        QCOMPARE(hicasValues[1], 150.0f);
        QCOMPARE(hicasValues[2], 0.5f);
        QCOMPARE(hicasValues[3], 0.05f);
        QVERIFY(hicasFlags[0] && hicasFlags[5] && !hicasFlags[1]);

        // A test from the running display goes back to the display stream.
        HicasActiveTestWindow fromDisplay(nullptr, &rig.units);
        fromDisplay.startSimulatedDrive();
        QVERIFY(rig.view.runState().hicasTestFromDisplay());
        QVERIFY(waitFor([&] { return rig.link.state() == HicasAirBagChains::kHicasDisplay; }, 5000));
        // The state alone does not show that data flows again. Clearing the values and waiting for
        // 80 does.
        hicasValues.fill(0);
        QVERIFY(waitFor([&] { return hicasValues[0] == 80.0f; }, 5000));
        fromDisplay.close();
        QVERIFY(!rig.view.runState().hicasTestFromDisplay());
        // Closing after the test is over must not disturb the running display: no reconnect, and
        // the state stays.
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasDisplay));

        // Logging only, then the stop.
        rig.units.chains().beginHicasLogging();
        QVERIFY(waitFor([&] { return rig.link.state() == HicasAirBagChains::kHicasLogging; }, 5000));
        rig.units.chains().stopHicasStream();
        // Gives the answer to the stop and any remaining stream bytes time to arrive; the stopped
        // state has to ignore them.
        testwait::pauseMs(200);
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kHicasStopped));
    }

    // Clear whose stop answer comes too late for the clear's wait, or never: the clear
    // command never goes out, and the list says so, also under the codes read again.
    // Clear whose own answer comes too late or never: the unit did clear, and the list says
    // only what is known, that the clear was sent and not confirmed.
    void clearNotDone_data()
    {
        // The two columns choose how the simulated unit treats its answer to the stop and to the
        // clear command. No row disturbs both, so the message shown can be traced to one cause.
        QTest::addColumn<QString>("stopAnswer");
        QTest::addColumn<QString>("clearAnswer");
        QTest::newRow("stop answered") << "" << "";
        QTest::newRow("stop answer late by 2.5 s") << "late" << "";
        QTest::newRow("stop answers lost") << "drop" << "";
        QTest::newRow("clear's answer late by 2.5 s") << "" << "late";
        QTest::newRow("clear's answer lost") << "" << "drop";
    }
    void clearNotDone()
    {
        QFETCH(QString, stopAnswer);
        QFETCH(QString, clearAnswer);
        TestEnv env;
        // The simulated unit writes the bytes it receives to this file, which lets the test check
        // what really reached it and not just what the window says.
        const QString trace = env.folder() + "/trace.txt";
        SimUnits sim({"--codes-airbag", "41", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        QVERIFY(connectAirBag(rig));
        rig.units.showAirBagCodes();
        auto *w = rig.window<AirBagCodesWindow>(HicasAirBagChains::kAirBagCodesWindow);
        QVERIFY(w);
        const QString codes = lines({"Driver Pre-tensioner (open/vb-short)"});
        QVERIFY2(waitFor([&] { return w->faultText() == codes; }, 5000), qPrintable(w->faultText()));

        // The stream sends no answers: "next" is the answer to the clear's stop.
        if (stopAnswer == "late")
            QVERIFY(sim.command("late-ms 2500") && sim.command("late next"));
        else if (stopAnswer == "drop")
            QVERIFY(sim.dropAnswerTo(0x30));
        // The answer is picked by the command it belongs to, C1, so the stop before it is still
        // answered on time.
        if (clearAnswer == "late")
            QVERIFY(sim.lateAnswerTo(0xC1, 2500));
        else if (clearAnswer == "drop")
            QVERIFY(sim.dropAnswerTo(0xC1));
        // Marks the end of what was received so far, so that the check at the end covers the clear
        // alone.
        const qsizetype before = SimUnits::received(trace).size();
        w->reset();
        QVERIFY(waitFor([&] { return !w->clearing(); }, 5000));
        const QString failed = "Failed to reset Diagnostic Codes !!!";
        const QString notConfirmed = "Clear sent, not confirmed by the unit.";
        QCOMPARE(w->faultText().contains(failed), !stopAnswer.isEmpty());
        QCOMPARE(w->faultText().contains(notConfirmed), !clearAnswer.isEmpty());
        // The two messages exclude each other: one says that the clear was not done, the other
        // that it was sent with an unknown result.
        QVERIFY(!w->faultText().contains(failed) || !w->faultText().contains(notConfirmed));
        // Answers are back to normal from here, so the codes can be read again and the final list
        // can appear.
        QVERIFY(sim.answersNormal());
        // Without a stop answer the unit still has its code 41, followed by the failure line. With
        // the clear's own answer missing the codes are gone, yet the note stays below the new
        // list. Undisturbed, just the empty list remains.
        const QString after = !stopAnswer.isEmpty()  ? codes + lines({failed})
                              : !clearAnswer.isEmpty() ? lines({"No DTC is detected", notConfirmed})
                                                       : lines({"No DTC is detected"});
        QVERIFY2(waitFor([&] { return w->faultText() == after && w->btnReset()->isEnabled(); }, 8000),
                 qPrintable(w->faultText()));
        // C1 may reach the unit only after its stop has been answered; a late or lost stop answer
        // has to keep it off the line altogether.
        QCOMPARE(SimUnits::received(trace).mid(before).contains(char(0xC1)), stopAnswer.isEmpty());
    }

    void airBagEndToEnd()
    {
        TestEnv env;
        // 41 and B5 have a text and 10 has none, so the list mixes both kinds; 81 and 82 share one
        // text and must still give two lines.
        SimUnits sim({"--codes-airbag", "41 10 B5", "--codes-airbag-past", "81 82", "--airbag-disc", "3C"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        QVERIFY(connectAirBag(rig));

        rig.units.showAirBagCodes();
        QVERIFY(!rig.view.controlEnabled(UnitControl::AirBagFunctions));
        auto *w = rig.window<AirBagCodesWindow>(HicasAirBagChains::kAirBagCodesWindow);
        QVERIFY(w);
        const QString current = lines(
            {"Driver Pre-tensioner (open/vb-short)", "Code 10: No description", "Pass A/B deact sw (indicator)"});
        QVERIFY2(waitFor([&] { return w->faultText() == current; }, 5000), qPrintable(w->faultText()));
        QVERIFY(w->btnReset()->isEnabled());
        grab(w, "AirBagCodesWindow");
        // Clear: the unit forgets its codes and the list is read again.
        w->reset();
        QVERIFY2(waitFor([&] { return w->faultText() == lines({"No DTC is detected"}); }, 5000),
                 qPrintable(w->faultText()));
        // After the clear the chain goes back to reading the codes and does not rest in the
        // cleared state, which is how the empty list gets into the window.
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kAirBagCodes));
        QVERIFY(w->btnReset()->isEnabled());
        grab(w, "AirBagCodesWindow-cleared");
        w->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(ConnectStates::kAirBagIdle));

        rig.units.showAirBagPastCodes();
        auto *p = rig.window<AirBagPastCodesWindow>(HicasAirBagChains::kAirBagPastCodesWindow);
        QVERIFY(p);
        const QString past = lines({"Satellite sens rh (unit fail)", "Satellite sens rh (unit fail)"});
        QVERIFY2(waitFor([&] { return p->faultText() == past; }, 5000), qPrintable(p->faultText()));
        grab(p, "AirBagPastCodesWindow");
        p->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 5000));

        rig.units.showAirBagDiscNumber();
        auto *d = rig.window<AirBagDiscNumberWindow>(HicasAirBagChains::kDiscNumberWindow);
        QVERIFY(d);
        QVERIFY(waitFor([&] { return d->lblECUDiscNo()->text() == "ECU Discriminated No : 3C"; }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kDiscNo));
        grab(d, "AirBagDiscNumberWindow");
        // Escape has to close the window with the same effect as close() above: reconnect, buttons
        // on, idle state.
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(ConnectStates::kAirBagIdle));
    }

    // A line that doubles every stop answer and puts a noise byte before each answer, delivered in
    // 16 ms chunks: one clear command, one stream start, and no failure line for a clear that worked.
    void airBagClearOnARealLine()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        // Starts from the settings of a real line and raises the batch time, so that an answer and
        // its double are likely to be read in one block.
        SimLine real = SimLine::real();
        real.batchMinMs = 16;
        SimUnits sim(real, {"--codes-airbag", "41 10 B5", "--duplicate-answer", "@30", "--garbage", "1", "--seed",
                            "5", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        QVERIFY(connectAirBag(rig));
        rig.units.showAirBagCodes();
        auto *w = rig.window<AirBagCodesWindow>(HicasAirBagChains::kAirBagCodesWindow);
        QVERIFY(w);
        const QString current = lines(
            {"Driver Pre-tensioner (open/vb-short)", "Code 10: No description", "Pass A/B deact sw (indicator)"});
        QVERIFY2(waitFor([&] { return w->faultText() == current; }, 5000), qPrintable(w->faultText()));

        const int before = int(SimUnits::received(trace).size());
        w->reset();
        QVERIFY(waitFor([&] { return !w->clearing(); }, 5000));
        // Checked as soon as the clear has ended, because the next listing could otherwise have
        // removed a wrong failure line unseen.
        QVERIFY2(!w->faultText().contains("Failed"), qPrintable(w->faultText()));
        QVERIFY2(waitFor([&] { return w->faultText() == lines({"No DTC is detected"}); }, 5000),
                 qPrintable(w->faultText()));
        const QByteArray sent = SimUnits::received(trace).mid(before);
        // The clear runs as 30, C1, F0 and the new reading as 30, D1, F0. That makes one C1, one
        // D1 and two F0; a higher number would mean that a doubled answer had released a command
        // twice.
        QCOMPARE(sent.count(char(0xC1)), 1);
        QCOMPARE(sent.count(char(0xD1)), 1);
        QCOMPARE(sent.count(char(0xF0)), 2);
        w->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 5000));
    }

    // Doubled answers on a batching line: each HICAS command goes out once.
    void hicasDoubledAnswers()
    {
        TestEnv env;
        const QString trace = env.folder() + "/trace.txt";
        SimLine real = SimLine::real();
        real.batchMinMs = 16;
        // The answers to the stop, to the test command and to its register and value are all sent
        // twice, so every step of the simulated drive meets a double.
        SimUnits sim(real, {"--codes-hicas", "00 21", "--duplicate-answer", "@30,@01,@0A", "--trace", trace});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        QVERIFY(connectHicas(rig));

        int before = int(SimUnits::received(trace).size());
        rig.units.showHicasCodes();
        auto *w = rig.window<HicasCodesWindow>(HicasAirBagChains::kHicasCodesWindow);
        QVERIFY(w);
        QVERIFY2(waitFor([&] { return w->faultText() == lines({"Code 21: Vehicle speed signal"}); }, 5000),
                 qPrintable(w->faultText()));
        // Exactly stop, code command and stream start. A second D1 in here would be the double of
        // CF taken for a new answer.
        QCOMPARE(SimUnits::received(trace).mid(before), hex("30D1F0"));
        w->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::HicasFunctions); }, 5000));

        rig.units.showHicasActiveTest();
        auto *t = rig.window<HicasActiveTestWindow>(HicasAirBagChains::kHicasActiveTestWindow);
        QVERIFY(t);
        before = int(SimUnits::received(trace).size());
        t->startSimulatedDrive();
        QVERIFY(waitFor([&] { return t->btnSimulatedDrive()->isEnabled(); }, 5000));
        // Stop, test command, register, value, stream start. The two 01 bytes are the critical
        // place: register and value have the same answer, so a doubled one could be mistaken for
        // the next.
        QCOMPARE(SimUnits::received(trace).mid(before), hex("300A0101F0"));
        t->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::HicasFunctions); }, 5000));
    }

    // Codes without a text, current and past, never read as "No DTC is detected".
    void airBagUnknownCodesEndToEnd()
    {
        TestEnv env;
        SimUnits sim({"--codes-airbag", "10 20 E0", "--codes-airbag-past", "FE"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(startWithDefaults(rig.view));
        QVERIFY(connectAirBag(rig));

        rig.units.showAirBagCodes();
        auto *w = rig.window<AirBagCodesWindow>(HicasAirBagChains::kAirBagCodesWindow);
        QVERIFY(w);
        const QString current =
            lines({"Code 10: No description", "Code 20: No description", "Code E0: No description"});
        QVERIFY2(waitFor([&] { return w->faultText() == current; }, 5000), qPrintable(w->faultText()));
        // The text widget is checked as well as faultText(), since it is what the user reads:
        // unknown codes must not look like a unit without faults.
        QVERIFY(w->txtFaults()->toPlainText().contains("Code E0: No description"));
        QVERIFY(!w->txtFaults()->toPlainText().contains("No DTC"));
        grab(w, "AirBagCodesWindow-unknown");
        w->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 5000));

        rig.units.showAirBagPastCodes();
        auto *p = rig.window<AirBagPastCodesWindow>(HicasAirBagChains::kAirBagPastCodesWindow);
        QVERIFY(p);
        // The past codes take another chain and another window, but unknown numbers are listed in
        // the same way.
        QVERIFY2(waitFor([&] { return p->faultText() == lines({"Code FE: No description"}); }, 5000),
                 qPrintable(p->faultText()));
        grab(p, "AirBagPastCodesWindow-FE");
        p->close();
        QVERIFY(waitFor([&] { return rig.view.controlEnabled(UnitControl::AirBagFunctions); }, 5000));
    }

    // A unit that refuses the clear: the failure line follows the resetting line, and the codes are read again.
    void airBagClearFails()
    {
        LineRig rig;
        // Declared before the units because their lookup goes through it; it is filled in once the
        // window exists.
        OneWindow host;
        UnitFunctions units(rig.link, rig.link, rig.view, host.windows(), {}, {});
        AirBagCodesWindow w(nullptr, &units);
        host.name = HicasAirBagChains::kAirBagCodesWindow;
        host.window = &w;
        QVERIFY(rig.open());
        w.displayCodes(buffer({1, 0x41}));
        // The unit answers the stop, then refuses the clear command once it has come.
        QTimer::singleShot(300, [&] { rig.line.reply(hex("CF")); });
        // After a refusal the state stays at the clear command, so without this mark the timer
        // would send another 00 every 5 ms.
        bool refused = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // The refusal has to wait for this state: a 00 sent earlier would reach the stop
            // state, where it means nothing.
            if (!refused && rig.link.state() == HicasAirBagChains::kAirBagClearCommand) {
                refused = true;
                rig.line.reply(hex("00"));
            }
        });
        answer.start(5);
        w.reset();
        QVERIFY(waitFor([&] { return !w.clearing(); }, 5000));
        QCOMPARE(w.faultText(), lines({"Driver Pre-tensioner (open/vb-short)", "****  Resetting Diagnostic Codes  ****",
                                       "Failed to reset Diagnostic Codes !!!"}));
        // The stop, the clear command, and then the stop that begins the new reading. That last 30
        // gets no answer in this test, so the chain stays at kAirBagCodesStop, as the next line
        // checks.
        QCOMPARE(sentAfter(rig.line), hex("30C130"));
        QCOMPARE(rig.link.state(), ReceiveState(HicasAirBagChains::kAirBagCodesStop));
        // The Clear button stays off after the failure until a new listing shows what the unit
        // holds now.
        QVERIFY(!w.btnReset()->isEnabled());
        // The next listing replaces the lines, although the codes did not change.
        w.displayCodes(buffer({1, 0x41}));
        QCOMPARE(w.faultText(), lines({"Driver Pre-tensioner (open/vb-short)"}));
        QVERIFY(w.btnReset()->isEnabled());
    }
};

// Supplies main() with the application object that the windows need. The moc file has to be
// included below because the test class, with its Q_OBJECT, is declared in a source file and not
// in a header.
QTEST_MAIN(HicasAirBagTest)
#include "tst_hicas_airbag.moc"
