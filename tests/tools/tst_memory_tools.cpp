/*
 * Tests the ROM read window and the address watch window on three levels: plain parsing functions
 * fed from tables, windows and link states fed by hand with echo bytes, and whole sessions against
 * a simulated ECU. A whole session waits for the simulator, connects a Rig, opens the tool, fills
 * its fields, starts it and polls until a widget or the link shows the awaited state. Results are
 * read back from the widgets, the recorded message boxes, the settings and the files on disk. The
 * window factories take their link from one global pointer, so it must be set before a window
 * opens, and the window must go before the link.
 */
#include "app/LinkNotices.h"
#include "app/EngineFunctions.h"
#include "app/StartupSettings.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "support/LinkRig.h"
#include "support/FakeView.h"
#include "support/FileSizeLimit.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/WindowsByName.h"
#include "tools/HexAddress.h"
#include "tools/MemoryReadStates.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/RomReadWindow.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <cerrno>
#include <cstring>

namespace {

// The link the factories in initTestCase hand to a new window. It is read when a window opens, not
// when the factory is registered, so successive tests can each put their own link here. It does
// not own the link.
EcuLink *g_link = nullptr;

// Takes the place of the save dialog and answers at once with a fixed path. An empty path plays a
// cancelled dialog.
class AnswerPath : public SaveFileQuestion {
public:
    explicit AnswerPath(QString path) : path_(std::move(path)) {}
    QString askSavePath(QWidget *, const QString &) override { return path_; }
    QString path_;
};

// Adds the memory tools' states to the general link set-up. The base is built first, so link, view
// and host exist when the member and the constructor body use them.
struct Rig : LinkRig {
    Rig() { g_link = &link; }
    // A destructor body runs before members and base are destroyed, so the windows are deleted
    // while the link they point to still exists. Deleting the null that stands for a window not
    // open does nothing.
    ~Rig()
    {
        // Windows left open belong to this rig's link.
        for (const QString &name : {memread::kRomDataWindow, memread::kAddressWatchWindow})
            delete feature::find(name);
        // Cleared after the windows are gone, so no later window can be given the address of a
        // dead link.
        g_link = nullptr;
    }
    // The receivers are given by window name, not as pointers, because the windows open later,
    // when the link has had its echo. Both tools are served by this one object, which must live as
    // long as bytes are dispatched.
    MemoryReadStates memory{link, view, {host.window<AddressWatchReceiver>(memread::kAddressWatchWindow), host.window<RomDataReceiver>(memread::kRomDataWindow)}};
};


// Looks the window up afresh at each call and gives null while it is not open. The tests use that
// both to wait for the opening and to see that a closed window has gone.
RomReadWindow *romWindow() { return qobject_cast<RomReadWindow *>(feature::find(memread::kRomDataWindow)); }
AddressWatchWindow *watchWindow() { return qobject_cast<AddressWatchWindow *>(feature::find(memread::kAddressWatchWindow)); }

// Opens the ROM read window on the connected engine, the file and addresses filled in; nullptr
// when it did not open.
RomReadWindow *openRomRead(Rig &rig, const QString &path, const char *start, const char *end)
{
    // Starting the function only sets the exchange going; the window appears when the answer has
    // come in. Hence the wait of up to five seconds before the pointer is fetched.
    if (!engine::start(engine::Function::RomData, rig.link, rig.view)
        || !waitFor([] { return romWindow() != nullptr; }, 5000))
        return nullptr;
    RomReadWindow *w = romWindow();
    // These texts replace the defaults the window came up with. They are not checked here:
    // startRead() corrects the last digits and validates them.
    w->txtPath()->setText(path);
    w->txtStart()->setText(QString::fromLatin1(start));
    w->txtEnd()->setText(QString::fromLatin1(end));
    return w;
}

// The byte the simulator's built-in memory holds at an address: low byte XOR high byte. Address
// 0x1234 gives 0x34 ^ 0x12 = 0x26, and 0x0100 gives 0x01. Because the high byte takes part, data
// read from the wrong page differs from what is expected, as does data shifted by one address.
std::uint8_t simByte(int a) { return std::uint8_t((a ^ (a >> 8)) & 0xFF); }

// A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
// runs on.
void savePicture(QWidget *w, const QString &name)
{
    w->show();
    // Lets the pending show and layout events run, so that the picture has the window's current
    // contents.
    QCoreApplication::processEvents();
    QVERIFY(w->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/") + name));
}

// Takes ints so that values above 0x7F can be listed without a narrowing error. Zero bytes are
// kept too, where a QByteArray built from a plain C string would end at the first one.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

} // namespace

// Qt Test runs initTestCase once before the other slots, and runs a slot once per table row when
// it has a partner ending in _data. Apart from the registered factories and the global link
// pointer, the tests build what they need as locals, so the order of destruction within a slot
// matters wherever a window points to a link.
class MemoryToolsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        feature::registerWindow(memread::kRomDataWindow, [](QWidget *o) { return new RomReadWindow(o, g_link); });
        feature::registerWindow(memread::kAddressWatchWindow, [](QWidget *o) { return new AddressWatchWindow(o, g_link); });
    }

    // An address is exactly four characters out of 0-9 and A-F; nothing is trimmed, padded or
    // changed to upper case. The sign row has the right length on purpose: "+123" would pass a
    // length check, and a general number conversion accepts a leading plus.
    void addressText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // -1: no address
        QTest::newRow("zero") << "0000" << 0;
        QTest::newRow("top") << "FFFF" << 0xFFFF;
        QTest::newRow("mixed") << "7A0C" << 0x7A0C;
        QTest::newRow("lower case") << "7fff" << -1;
        QTest::newRow("space inside") << "12 4" << -1;
        QTest::newRow("three digits") << "123" << -1;
        QTest::newRow("five digits") << "12345" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("not hex") << "12G4" << -1;
        QTest::newRow("sign") << "+123" << -1;
    }
    void addressText()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto a = hexaddr::parse(text);
        // The missing value is mapped to -1 because 0 is a real address. The widening to int keeps
        // FFFF at 65535, so it cannot be mistaken for -1.
        QCOMPARE(a ? int(*a) : -1, value);
    }

    // A frame is 0xFF, the count, then that many data bytes, and the result is the index of its
    // 0xFF. It counts only if another header follows at index + 2 + count.
    void frames_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("at");
        QTest::newRow("at start") << bytes({0xFF, 3, 1, 2, 3, 0xFF, 3}) << 3 << 0;
        // The header at 2 is confirmed by the next one at 2 + 2 + 3 = 7. The two bytes before it
        // are the tail of a frame whose start was missed.
        QTest::newRow("after a cut frame") << bytes({2, 3, 0xFF, 3, 7, 8, 9, 0xFF, 3}) << 3 << 2;
        // The 0xFF at 0 is followed by another 0xFF and not by the count 1, so it is passed over.
        // The header at 1 has its successor at 1 + 2 + 1 = 4.
        QTest::newRow("data 0xFF before header") << bytes({0xFF, 0xFF, 1, 5, 0xFF, 1}) << 1 << 1;
        QTest::newRow("frame cut at end") << bytes({0, 0xFF, 3, 1, 2}) << 3 << -1;
        // The length byte must equal the count asked for: 8 is no header when frames of 3 are
        // awaited.
        QTest::newRow("wrong length") << bytes({0xFF, 8, 1, 2, 3, 4}) << 3 << -1;
        // With eight data bytes the header at 1 needs its successor at 1 + 2 + 8 = 11, which is
        // where the second 0xFF stands.
        QTest::newRow("fast") << bytes({9, 0xFF, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 8}) << 8 << 1;
        // Only the next header proves a frame: one alone, or a cut one before a whole one, is none.
        QTest::newRow("no next header") << bytes({0xFF, 3, 1, 2, 3}) << 3 << -1;
        QTest::newRow("next header cut") << bytes({0xFF, 3, 1, 2, 3, 0xFF}) << 3 << -1;
        // From index 0 the next header would have to be at 5, where a 1 stands, so that start is
        // dropped. From index 3 it is due at 8 and is there.
        QTest::newRow("cut frame, then a whole one") << bytes({0xFF, 3, 1, 0xFF, 3, 1, 2, 3, 0xFF, 3}) << 3 << 3;
        QTest::newRow("empty") << QByteArray() << 1 << -1;
    }
    void frames()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, count);
        QFETCH(int, at);
        const auto i = memread::findFrame(block, std::uint8_t(count));
        QCOMPARE(i ? int(*i) : -1, at);
    }

    // Start gets ...0, stop gets ...F, then both are checked and ordered.
    void romAddressFields_data()
    {
        // The last digit is replaced when there are four and added when there are fewer, so a
        // valid range starts at a multiple of 16 and ends just before one. "1234" to "2000"
        // becomes 1230 to 200F.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("startAfter");
        QTest::addColumn<QString>("stopAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("defaults") << "0000" << "7FFF" << "0000" << "7FFF" << "";
        QTest::newRow("forced digits") << "1234" << "2000" << "1230" << "200F" << "";
        QTest::newRow("short start") << "123" << "7FF" << "1230" << "7FFF" << "";
        // Only the last digit is forced; the others stay as typed. "7fff" therefore becomes "7ffF"
        // and is refused for its lower-case letters.
        QTest::newRow("lower-case stop") << "0000" << "7fff" << "0000" << "7ffF" << "Invalid Stop Address";
        // Both texts are valid addresses here; it is their order that is wrong, and the start
        // address is the one blamed.
        QTest::newRow("start above stop") << "8000" << "7FFF" << "8000" << "7FFF" << "Invalid Start Address";
        QTest::newRow("space in start") << "1 20" << "7FFF" << "1 20" << "7FFF" << "Invalid Start Address";
        QTest::newRow("empty stop") << "0000" << "" << "0000" << "F" << "Invalid Stop Address";
        // With both fields bad there is one message, for the start address, yet both fields have
        // had their last digit forced by then.
        QTest::newRow("bad both") << "xy" << "zz" << "xy0" << "zzF" << "Invalid Start Address";
    }
    void romAddressFields()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, startAfter);
        QFETCH(QString, stopAfter);
        QFETCH(QString, message);
        TestEnv env;
        // A valid command byte, so that the messages counted below come from the addresses alone;
        // badCommandSetting shows that a bad one can bring a message of its own.
        settings::write("Comms", "RomComm", "C9");
        RomReadWindow w(nullptr, nullptr); // no link: a valid range goes no further
        w.txtStart()->setText(start);
        w.txtEnd()->setText(stop);
        // Called directly, as the button would do it. The fields are rewritten even when the read
        // is refused, so their texts are compared in every row.
        w.startRead();
        QCOMPARE(w.txtStart()->text(), startAfter);
        QCOMPARE(w.txtEnd()->text(), stopAfter);
        QCOMPARE(int(env.messages->messages.size()), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(env.messages->messages[0].text, message);
            QCOMPARE(env.messages->messages[0].title, QString("Dazide Torvane I"));
            QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Exclamation);
        }
        QVERIFY(!w.reading());
    }

    void watchAddressFields_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("message");
        // The texts are checked in order from the first field, and the first bad one ends the
        // check with a single message. The messages count from 1 while txtAddress() counts from 0.
        // No digit is forced here, so "12" is refused and not filled up.
        QTest::newRow("all good") << QStringList{"0000", "F70C", "FFFF"} << "";
        QTest::newRow("lower case 2") << QStringList{"0000", "f70c", "0001"} << "Invalid Address 2";
        QTest::newRow("first bad wins") << QStringList{"12", "x", "0001"} << "Invalid Address 1";
        QTest::newRow("space 3") << QStringList{"0000", "0001", "00 2"} << "Invalid Address 3";
        QTest::newRow("empty 3") << QStringList{"0000", "0001", ""} << "Invalid Address 3";
    }
    void watchAddressFields()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        TestEnv env;
        settings::write("Comms", "RomComm", "C9");
        EcuLink link; // not open: the bytes go nowhere
        AddressWatchWindow w(nullptr, &link);
        for (int n = 0; n < 3; ++n)
            w.txtAddress(n)->setText(texts[n]);
        w.start();
        QCOMPARE(int(env.messages->messages.size()), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(env.messages->messages[0].text, message);
            QVERIFY(!w.watching());
            QVERIFY(w.btnStart()->isEnabled());
        } else {
            QVERIFY(w.watching());
            QCOMPARE(link.state(), ReceiveState(memread::kAddressWatchStart));
            // Three addresses of two bytes each, high byte first, make six entries to send.
            QCOMPARE(int(link.chain().requestList().size()), 6);
        }
    }

    // A command setting that is no hex byte: both tools read with the default command.
    void badCommandSetting()
    {
        TestEnv env;
        // Z is no hex digit, so the setting cannot be turned into a byte.
        settings::write("Comms", "RomComm", "Z9");
        EcuLink link;
        showLinkNotices(link);
        AddressWatchWindow watch(nullptr, &link);
        watch.start();
        QVERIFY(watch.watching());
        QCOMPARE(int(link.chain().memoryReadCommand()), 0xC9); // the default, in use
        // A link of its own, so that the command checked at the end was set by the ROM window's
        // start and not left over from the watch window.
        EcuLink romLink;
        showLinkNotices(romLink);
        RomReadWindow rom(nullptr, &romLink);
        rom.txtStart()->setText("0000");
        rom.txtEnd()->setText("00FF");
        // The read opens its file at the start, so it needs a folder that can be written to;
        // otherwise reading() would be false for a reason that has nothing to do with the command.
        rom.txtPath()->setText(env.folder() + "/x.bin");
        rom.startRead();
        QVERIFY(rom.reading());
        QCOMPARE(int(romLink.chain().memoryReadCommand()), 0xC9);
        // The stored text is named once, and stays as it is until the settings are saved.
        QTRY_COMPARE(int(env.messages->messages.size()), 1);
        QVERIFY(env.messages->messages[0].text.contains("Comms\\RomComm = \"Z9\""));
        // Falling back to the default changes the command in use, not the setting: the user's text
        // is still there to be corrected.
        QCOMPARE(settings::read("Comms", "RomComm"), QString("Z9"));
    }

    // The address chain as the states walk it: three bytes per address, then the stream.
    void watchChainStates()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        WindowsByName host;
        MemoryReadStates states(link, view, {host.window<AddressWatchReceiver>(memread::kAddressWatchWindow), host.window<RomDataReceiver>(memread::kRomDataWindow)});
        // The three addresses become the byte list 12 34 00 FF F7 0C, which the states work
        // through by the list index. List, command and index must be set before the start state,
        // as AddressWatchWindow::start() is not used here.
        link.chain().requestList() = memread::requestList({0x1234, 0x00FF, 0xF70C});
        link.chain().setMemoryReadCommand(0xC9);
        link.chain().setListIndex(0);
        link.setState(memread::kAddressWatchStart);
        // Hands a block straight to the handler of the state the link is in at that moment, so
        // neither a port nor a simulator is needed. The state is read again at each call, because
        // the block before may have changed it.
        auto feed = [&](QByteArray block) { link.receiveStates().dispatcher().dispatch(link.state(), block); };
        // Each address is answered by the command echo 0x36, its high byte and its low byte. A -1
        // marks the place where the echo for the next address is due.
        const int echoes[] = {0x12, 0x34, -1, 0x00, 0xFF, -1, 0xF7, 0x0C};
        for (int e : echoes) {
            if (e < 0) {
                // After a low byte with addresses left, the chain is back in its start state and
                // waits for 0x36 again.
                QCOMPARE(link.state(), ReceiveState(memread::kAddressWatchStart));
                feed(bytes({0x12})); // not the awaited 0x36: nothing moves
                QCOMPARE(link.state(), ReceiveState(memread::kAddressWatchStart));
                feed(bytes({0x36}));
                continue;
            }
            // The first address has no -1 before it, so its command echo is fed here, just ahead
            // of 0x12.
            if (link.chain().listIndex() == 0 && e == 0x12)
                feed(bytes({0x36}));
            feed(bytes({e}));
        }
        // The low byte of the third address, 0x0C, was the last entry of the list, so the chain
        // goes over to the stream and not back to its start.
        QCOMPARE(link.state(), ReceiveState(memread::kAddressWatchStream));
        // A watch frame has five bytes, 0xFF, 3 and the three values, so ten bytes are two frames'
        // worth. One frame alone would not do, since a frame is accepted only with the header of
        // the next one behind it.
        QCOMPARE(link.port().readThreshold(), 10);
        QVERIFY(env.messages->messages.empty());
    }

    // A missing echo while reading: one message, file closed with what it had, controls back.
    void commErrorOnce()
    {
        TestEnv env;
        settings::write("Comms", "RomComm", "C9");
        EcuLink link;
        showLinkNotices(link);
        FakeView view;
        WindowsByName host;
        // Must be set before the 0xCF below is dispatched: that echo opens the window, and the
        // factory reads this pointer.
        g_link = &link;
        MemoryReadStates states(link, view, {host.window<AddressWatchReceiver>(memread::kAddressWatchWindow), host.window<RomDataReceiver>(memread::kRomDataWindow)});
        // Skips the connecting and starts as if the tool had just been asked for. In this state
        // the echo 0xCF opens the window and disables the engine functions.
        link.setState(memread::kRomEntry);
        QByteArray cf = bytes({0xCF});
        link.receiveStates().dispatcher().dispatch(memread::kRomEntry, cf);
        RomReadWindow *w = romWindow();
        QVERIFY(w);
        QVERIFY(!view.controlEnabled(UnitControl::EngineFunctions));
        const QString path = env.folder() + "/part.bin";
        w->txtPath()->setText(path);
        w->txtStart()->setText("0000");
        w->txtEnd()->setText("000F");
        w->startRead();
        QVERIFY(w->reading());
        // No speed was chosen, so this also shows that a fresh window reads fast.
        QCOMPARE(link.state(), ReceiveState(memread::kRomFastStart));
        auto feed = [&](QByteArray block) { link.receiveStates().dispatcher().dispatch(link.state(), block); };
        feed(bytes({0xCF})); // only a late stop echo: no error
        QVERIFY(w->reading());
        // The command echo 0x36 with another byte in front of it; the high address byte 0x00 comes
        // next. At the 0x55 the low byte of address 0000 is due.
        feed(bytes({0x00, 0x36}));
        feed(bytes({0x00}));
        feed(bytes({0x55})); // not the low byte 0x00
        QVERIFY(!w->reading());
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, QString("Communication Error! Invalid ECU response."));
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::None);
        QVERIFY(w->btnRead()->isEnabled() && w->btnBrowse()->isEnabled() && !w->btnStop()->isEnabled());
        // The same wrong byte once more, now that the read has ended: the count of messages must
        // stay at one.
        feed(bytes({0x55}));
        QCOMPARE(int(env.messages->messages.size()), 1);
        // A failed read leaves nothing under the chosen name; it read nothing, so no file beside
        // it is named as holding the bytes read.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(RomImage::partPath(path)));
        QVERIFY(!w->lblStatus()->text().contains(".part"));
        // The addresses are saved when a read is completed or stopped, not when it fails.
        QCOMPARE(settings::read("RomData", "StopAddress"), QString());
        // No Rig cleans up here. The window must be deleted by hand while the link, a local of
        // this function, still exists.
        delete w;
        g_link = nullptr;
    }

    void unwritablePath()
    {
        TestEnv env;
        settings::write("Comms", "RomComm", "C9");
        EcuLink link;
        showLinkNotices(link);
        RomReadWindow w(nullptr, &link);
        w.txtStart()->setText("0000");
        w.txtEnd()->setText("00FF");
        w.txtPath()->setText(env.folder() + "/no/such/folder/rom.bin");
        // The file is opened before a byte goes out, so this failure shows up with a link that was
        // never connected and leaves its state untouched.
        w.startRead();
        QVERIFY(!w.reading());
        QCOMPARE(int(env.messages->messages.size()), 1);
        QVERIFY(env.messages->messages[0].text.startsWith("The ROM image could not be written:"));
        QVERIFY(env.messages->messages[0].text.contains("/no/such/folder/rom.bin"));
        // The folder is missing, the disk need not be full: the advice says no more than is known.
        QVERIFY(env.messages->messages[0].text.endsWith(
            "If the disk is full, make room on it; or choose another file with Browse. Then press Start Download."));
        QCOMPARE(link.state(), ReceiveState()); // nothing sent
    }

    void browse()
    {
        TestEnv env;
        RomReadWindow w(nullptr, nullptr);
        const QString before = w.txtPath()->text();
        QVERIFY(before.endsWith("rom.bin"));
        // An empty path means the dialog was cancelled, and must not clear the field.
        w.setFileQuestion(std::make_shared<AnswerPath>(QString()));
        w.browse();
        QCOMPARE(w.txtPath()->text(), before); // cancelled
        w.setFileQuestion(std::make_shared<AnswerPath>("/tmp/ecu.bin"));
        w.browse();
        QCOMPARE(w.txtPath()->text(), QString("/tmp/ecu.bin"));
    }

    // End to end: both speeds write exactly the simulator's memory; closing returns to idle.
    void romReadOut_data()
    {
        // The stop and start texts go through the same forcing of digits as in romAddressFields,
        // so the expected range is worked out later from the corrected fields and not from these
        // columns.
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("stale");
        QTest::newRow("fast, built-in memory") << true << false << "0000" << "00FF" << false;
        QTest::newRow("slow, built-in memory") << false << false << "0000" << "00FF" << false;
        QTest::newRow("fast, image") << true << true << "7F00" << "7FFF" << false;
        // As typed, the start is above the stop. Forcing the digits makes it FFF0 to FFFF, a valid
        // range of 16 bytes that ends at the very top of the memory.
        QTest::newRow("slow, image, forced digits") << false << true << "FFF3" << "FFF0" << false;
        // The frame under way is finished before the stop echo, 0xCF data bytes among it.
        QTest::newRow("fast, stale frame tails") << true << false << "0000" << "00FF" << true;
        // Address 0x00CF lies in this range, and its built-in byte is 0xCF, the same value as the
        // stop echo. The data byte must not be taken for the echo.
        QTest::newRow("slow, stale frame tails") << false << false << "00C0" << "00DF" << true;
    }
    void romReadOut()
    {
        QFETCH(bool, fast);
        QFETCH(bool, image);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(bool, stale);
        TestEnv env;
        // Holds what the simulator will answer for the whole 64 KB address space, so any range can
        // be cut out of it for the comparison.
        QByteArray memory(0x10000, 0);
        for (int a = 0; a < memory.size(); ++a)
            memory[a] = char(simByte(a));
        QStringList args{"--ecu-part", "3F010", "--registers", "00-3A"};
        if (image) {
            // Random contents do not follow the built-in formula, so the test can pass only if the
            // simulator really serves the image file.
            for (char &c : memory)
                c = char(QRandomGenerator::global()->bounded(256));
            QFile f(env.folder() + "/memory.img");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(memory);
            f.close();
            args << "--memory" << f.fileName();
        }
        if (stale)
            args << "--stale";
        SimUnits sim(args);
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        // An older, longer file at the path: the user is asked, says Yes, and nothing of it survives.
        const QString path = env.folder() + "/rom.bin";
        // Must be set before startRead(): the question is put and answered within that call.
        env.messages->answer = msgbox::Answer::Yes;
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Longer than the whole address space of 65536 bytes, so whatever range is read, a
            // file that was not shortened would show in the size check.
            old.write(QByteArray(100000, 'x'));
        }
        QVERIFY(engine::start(engine::Function::RomData, rig.link, rig.view));
        QVERIFY(waitFor([] { return romWindow() != nullptr; }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(memread::kRomEntry));
        RomReadWindow *w = romWindow();
        QCOMPARE(w->txtStart()->text(), QString("0000")); // the start-up defaults
        QCOMPARE(w->txtEnd()->text(), QString("7FFF"));
        QVERIFY(!rig.view.controlEnabled(UnitControl::EngineFunctions));
        w->txtStart()->setText(start);
        w->txtEnd()->setText(stop);
        w->txtPath()->setText(path);
        (fast ? w->optFast() : w->optSlow())->setChecked(true);
        w->startRead();
        QVERIFY(w->reading());
        QVERIFY(!w->btnRead()->isEnabled() && w->btnStop()->isEnabled());
        // Waits for the first progress, so that the picture shows a read under way and not one
        // that is just starting.
        QVERIFY(waitFor([&] { return w->prgBar()->value() > 0; }, 5000));
        savePicture(w, QString("romdata_reading_%1.png").arg(fast ? "fast" : "slow"));
        QVERIFY(waitFor([&] { return !w->reading(); }, 60000));
        // The question about the existing file must be the only message: a read that succeeds
        // reports in the window's status label.
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, "This file already exists. Replace it?\n" + path);
        QCOMPARE(env.messages->messages[0].buttons, msgbox::Buttons::YesNo);
        QVERIFY(!QFile::exists(RomImage::partPath(path)));
        savePicture(w, QString("romdata_done_%1.png").arg(fast ? "fast" : "slow"));

        // Takes the range from the corrected fields. For FFF3 and FFF0 they hold FFF0 and FFFF, so
        // 0xFFFF - 0xFFF0 + 1 = 16 bytes are expected.
        const int first = int(*hexaddr::parse(w->txtStart()->text()));
        const int last = int(*hexaddr::parse(w->txtEnd()->text()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray written = out.readAll();
        QCOMPARE(written.size(), last - first + 1);
        QCOMPARE(written, memory.mid(first, last - first + 1));
        // The label shows the last address read without leading zeros: FF for 00FF.
        QCOMPARE(w->lblAddress()->text(), QString::number(last, 16).toUpper());
        QCOMPARE(w->prgBar()->value(), w->prgBar()->maximum());
        QCOMPARE(settings::read("RomData", "StartAddress"), w->txtStart()->text());
        QCOMPARE(settings::read("RomData", "StopAddress"), w->txtEnd()->text());
        QVERIFY(w->lblStatus()->text().contains(QString::number(last - first + 1)));

        // A second start refused (a file that cannot be written): the window says so, not the last read's "Done".
        const int told = int(env.messages->messages.size());
        w->txtPath()->setText(env.folder() + "/no/such/folder/rom.bin");
        // A refused start must also wipe what the finished read left behind: the address label is
        // emptied and the bar goes back to 0.
        w->startRead();
        QVERIFY(!w->reading());
        QCOMPARE(int(env.messages->messages.size()), told + 1);
        QCOMPARE(w->lblStatus()->text(), QString("The ROM image could not be written: rom.bin"));
        QVERIFY(w->lblAddress()->text().isEmpty());
        QCOMPARE(w->prgBar()->value(), 0);
        savePicture(w, QString("romdata_refused_%1.png").arg(fast ? "fast" : "slow"));

        w->close();
        // Closing the window returns before the link is idle. The link first has to leave the tool
        // and find the ECU again, so state and part number are polled together.
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        QVERIFY(rig.view.controlEnabled(UnitControl::EngineFunctions));
    }

    // Stop during a fast read: whole requests only, addresses saved, controls back.
    void romStop()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        const QString path = env.folder() + "/rom.bin";
        // 1000 to 7FFF is 28672 bytes, long enough for the read to be still running when Stop
        // comes.
        RomReadWindow *w = openRomRead(rig, path, "1000", "7FFF");
        QVERIFY(w);
        w->startRead();
        // The bar counts bytes, so at least eight requests of eight bytes are in when Stop is
        // pressed.
        QVERIFY(waitFor([&] { return w->prgBar()->value() >= 64; }, 10000));
        w->stop();
        // Stop with a responding ECU does not end the read on the spot: the request under way is
        // finished first, hence the wait.
        QVERIFY(waitFor([&] { return !w->reading(); }, 5000));
        // Stopped: no file under the chosen name, the bytes read in the .part beside it.
        QVERIFY(!QFile::exists(path));
        QFile out(RomImage::partPath(path));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray written = out.readAll();
        // Fast requests bring eight bytes each, so a size that is no multiple of 8 would mean that
        // part of a request was written.
        QVERIFY(written.size() >= 64 && written.size() % 8 == 0);
        QVERIFY(w->lblStatus()->text().contains("No image was written under the chosen name"));
        for (int k = 0; k < written.size(); ++k)
            QCOMPARE(std::uint8_t(written[k]), simByte(0x1000 + k));
        // A stopped read saves its addresses just as a completed one does.
        QCOMPARE(settings::read("RomData", "StartAddress"), QString("1000"));
        QVERIFY(!w->btnStop()->isEnabled());
        // A new read can start once the link has ended the request under way.
        QVERIFY(waitFor([&] { return w->btnRead()->isEnabled(); }, 5000));
        w->txtStart()->setText("2000");
        w->txtEnd()->setText("201F");
        env.messages->answer = msgbox::Answer::Yes; // the bytes of the stopped read are replaced
        w->startRead();
        QVERIFY(env.messages->messages.back().text.startsWith("An earlier read that did not end kept its bytes"));
        QVERIFY(waitFor([&] { return !w->reading(); }, 10000));
        // One message in all: stopping the first read brought none, and the second read asked only
        // about the kept bytes.
        QCOMPARE(int(env.messages->messages.size()), 1);
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        const QByteArray second = again.readAll();
        // 2000 to 201F is 0x201F - 0x2000 + 1 = 0x20 bytes.
        QCOMPARE(second.size(), 0x20);
        for (int k = 0; k < second.size(); ++k)
            QCOMPARE(std::uint8_t(second[k]), simByte(0x2000 + k));
        w->close();
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle; }, 5000));
    }

    // A full file system during a read (a file-size limit): the message names the system's
    // reason and what to do; the file beside the chosen name holds whole requests only, and
    // is named only when it holds any.
    void romReadOnAFullDisk_data()
    {
        QTest::addColumn<int>("room"); // bytes the file may hold
        QTest::addColumn<int>("kept"); // bytes of whole requests in it
        // Twelve requests of eight bytes make 96; the thirteenth would need 104 and does not fit
        // into 100. Its part that did fit is not kept.
        QTest::newRow("cut mid-request") << 100 << 96;
        QTest::newRow("no room at all") << 0 << 0;
    }
    void romReadOnAFullDisk()
    {
        QFETCH(int, room);
        QFETCH(int, kept);
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        const QString path = env.folder() + "/rom.bin";
        // 4096 bytes are asked for, far more than either row has room for, so the read is sure to
        // run into the limit.
        RomReadWindow *w = openRomRead(rig, path, "1000", "1FFF");
        QVERIFY(w);
        // Set just before the read, when the window is open and the ECU connected, so that the
        // file of the read is the one to meet it.
        FileSizeLimit limit{rlim_t(room)};
        QVERIFY(limit.isSet());
        w->startRead();
        QVERIFY(waitFor([&] { return !w->reading(); }, 20000));
        // The limit holds for the whole process. It must be gone before savePicture() writes its
        // own file further down.
        limit.lift();
        QCOMPARE(int(env.messages->messages.size()), 1);
        const QString text = env.messages->messages[0].text;
        QVERIFY2(text.startsWith("The ROM image could not be written:"), qPrintable(text));
        // EFBIG is the error a write gets when it would pass the file-size limit. Its system text
        // must reach the user unchanged.
        QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(text));
        QVERIFY2(text.endsWith("If the disk is full, make room on it; or choose another file with Browse. Then press Start Download."),
                 qPrintable(text));
        QVERIFY(!QFile::exists(path));
        const QString part = RomImage::partPath(path);
        const QString status = w->lblStatus()->text();
        QVERIFY2(status.startsWith(QStringLiteral("Failed: %1 bytes written").arg(kept)), qPrintable(status));
        // With nothing kept, the file beside the chosen name is removed and the status must not
        // send the user to look for it.
        if (kept == 0) {
            QVERIFY(!QFile::exists(part));
            QVERIFY2(!status.contains(part), qPrintable(status));
        } else {
            QCOMPARE(QFileInfo(part).size(), qint64(kept));
            QVERIFY2(status.contains(QDir::toNativeSeparators(part)), qPrintable(status));
            QFile in(part);
            QVERIFY(in.open(QIODevice::ReadOnly));
            const QByteArray written = in.readAll();
            for (int k = 0; k < written.size(); ++k)
                QCOMPARE(std::uint8_t(written[k]), simByte(0x1000 + k));
        }
        savePicture(w, QStringLiteral("romdata_full_disk_%1.png").arg(room));
        w->close();
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle; }, 5000));
    }

    // A read into a file that holds an earlier image: No keeps it byte for byte and reads
    // nothing; after Yes, a read that is stopped leaves it as it was too, and its own bytes
    // beside it; only a whole read takes its place.
    void romReadOverAnEarlierImage()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        QVERIFY(engine::start(engine::Function::RomData, rig.link, rig.view));
        QVERIFY(waitFor([] { return romWindow() != nullptr; }, 5000));
        RomReadWindow *w = romWindow();
        const QString path = env.folder() + "/rom.bin";
        // A pattern of its own, unlike the simulator's memory: the first byte is 3, while the
        // simulator has 0x10 at address 1000. A single byte written over it would be noticed.
        QByteArray earlier(4096, 0);
        for (int k = 0; k < earlier.size(); ++k)
            earlier[k] = char(k * 7 + 3);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        // Reads the file anew at each call. A missing file gives an empty array, the same as an
        // empty one, so absence is checked separately with QFile::exists.
        auto onDisk = [](const QString &p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        w->txtPath()->setText(path);
        w->txtStart()->setText("1000");
        w->txtEnd()->setText("7FFF");

        env.messages->answer = msgbox::Answer::No;
        w->startRead();
        // The answer No ends the call at once: no read is running, and the file for the new bytes
        // has not been created.
        QVERIFY(!w->reading());
        QCOMPARE(int(env.messages->messages.size()), 1);
        QCOMPARE(env.messages->messages[0].text, "This file already exists. Replace it?\n" + path);
        QCOMPARE(env.messages->messages[0].icon, msgbox::Icon::Question);
        QCOMPARE(onDisk(path), earlier);
        QVERIFY(!QFile::exists(RomImage::partPath(path)));

        env.messages->answer = msgbox::Answer::Yes;
        w->startRead();
        QVERIFY(w->reading());
        QVERIFY(waitFor([&] { return w->prgBar()->value() >= 64; }, 10000));
        w->stop();
        QVERIFY(waitFor([&] { return !w->reading(); }, 5000));
        // After Yes the old image is still whole, because the new bytes go to the .part file and
        // take over the chosen name only at the end of a complete read.
        QCOMPARE(onDisk(path), earlier);
        const QByteArray cut = onDisk(RomImage::partPath(path));
        QVERIFY(cut.size() >= 64 && cut.size() % 8 == 0);
        for (int k = 0; k < cut.size(); ++k)
            QCOMPARE(std::uint8_t(cut[k]), simByte(0x1000 + k));
        QVERIFY(w->lblStatus()->text().startsWith(QString("Stopped: %1 bytes written\n").arg(cut.size())));
        QVERIFY(w->lblStatus()->text().contains(RomImage::partPath(path)));

        // A whole read replaces the earlier image.
        QVERIFY(waitFor([&] { return w->btnRead()->isEnabled(); }, 5000));
        w->txtStart()->setText("2000");
        w->txtEnd()->setText("20FF");
        w->startRead();
        QVERIFY(waitFor([&] { return !w->reading(); }, 20000));
        // One question for the start answered with No, one for the start answered with Yes, and
        // two for this last start: 1 + 1 + 2 = 4.
        QCOMPARE(int(env.messages->messages.size()), 4); // asked again, for the file and for the .part
        const QByteArray whole = onDisk(path);
        QCOMPARE(whole.size(), 0x100);
        for (int k = 0; k < whole.size(); ++k)
            QCOMPARE(std::uint8_t(whole[k]), simByte(0x2000 + k));
        QVERIFY(!QFile::exists(RomImage::partPath(path)));
        w->close();
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle; }, 5000));
    }

    // The ECU stops sending data in the middle of a read (its commands still answered, so the
    // unit waits for no argument of ours): the window says so, the bytes read are on disk
    // already, and Stop ends the read at once keeping them.
    void romStalledThenStop()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--batch", "1-16"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        const QString path = env.folder() + "/rom.bin";
        RomReadWindow *w = openRomRead(rig, path, "1000", "7FFF");
        QVERIFY(w);
        w->startRead();
        QVERIFY(waitFor([&] { return w->prgBar()->value() >= 64; }, 10000));
        QVERIFY(sim.command("frameless on"));
        // The status label is empty while a read goes well, so any text in it is the stall notice.
        // Four times the stall time leaves room for a slow machine.
        QVERIFY(waitFor([&] { return !w->lblStatus()->text().isEmpty(); }, 4 * RomReadWindow::kStallMs));
        // The notice alone does not end the read; that is left to the user.
        QVERIFY(w->reading());
        QCOMPARE(w->lblStatus()->text(), QString("No answer from the ECU. Stop ends the read and keeps the bytes read so far."));

        auto onDisk = [&] {
            QFile f(RomImage::partPath(path));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The bytes must be readable now, before Stop, which shows that they do not wait in a
        // buffer until the file is closed.
        const QByteArray before = onDisk(); // the window still holds the file open
        QVERIFY2(before.size() >= 64 && before.size() % 8 == 0, qPrintable(QString::number(before.size())));
        for (int k = 0; k < before.size(); ++k)
            QCOMPARE(std::uint8_t(before[k]), simByte(0x1000 + k));

        w->stop(); // no answer will come: the read ends now
        // Checked without a wait, unlike in romStop: there the running request was still being
        // answered, while here nothing would ever finish it.
        QVERIFY(!w->reading());
        QVERIFY(!w->btnStop()->isEnabled());
        QCOMPARE(onDisk(), before);
        // The whole text is compared, with the byte count taken from the file, so the number told
        // to the user must match what is on disk.
        const QString stopped = QString("Stopped: %1 bytes written\nNo image was written under the chosen name; the "
                                        "bytes read (not a whole image) are in:\n%2")
                                    .arg(before.size())
                                    .arg(QDir::toNativeSeparators(RomImage::partPath(path)));
        QCOMPARE(w->lblStatus()->text(), stopped);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(settings::read("RomData", "StartAddress"), QString("1000"));
        // The link stops the unit and rests: Start Download comes back.
        QVERIFY(waitFor([&] { return w->btnRead()->isEnabled(); }, 10000));
        // The link coming to rest must not wipe the status, which is where the user reads the name
        // of the kept file.
        QCOMPARE(w->lblStatus()->text(), stopped);
        QVERIFY(env.messages->messages.empty());

        // The ECU answers again: a new read runs from a clean start.
        QVERIFY(sim.command("frameless off"));
        w->txtStart()->setText("2000");
        w->txtEnd()->setText("201F");
        env.messages->answer = msgbox::Answer::Yes;
        w->startRead();
        QVERIFY(waitFor([&] { return !w->reading(); }, 10000));
        QCOMPARE(int(env.messages->messages.size()), 1); // asked before replacing the kept bytes
        QVERIFY(env.messages->messages[0].text.startsWith("An earlier read that did not end kept its bytes"));
        // Whole: under the chosen name, and nothing left beside it.
        QVERIFY(!QFile::exists(RomImage::partPath(path)));
        const QByteArray second = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QCOMPARE(second.size(), 0x20);
        for (int k = 0; k < second.size(); ++k)
            QCOMPARE(std::uint8_t(second[k]), simByte(0x2000 + k));
    }

    // End to end: the three bytes stream in; a changed address is followed after STOP/START.
    void addressWatch()
    {
        // Runs against the built-in memory, so the value expected for an address can be worked out
        // with the formula in simByte().
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        // Written before the window opens, because it fills its address fields from these
        // settings.
        settings::write("AdrWatch", "Address1", "0012");
        settings::write("AdrWatch", "Address2", "1234");
        settings::write("AdrWatch", "Address3", "00FF");
        QVERIFY(engine::start(engine::Function::AddressWatch, rig.link, rig.view));
        QVERIFY(waitFor([] { return watchWindow() != nullptr; }, 5000));
        AddressWatchWindow *w = watchWindow();
        QCOMPARE(rig.link.state(), ReceiveState(memread::kAddressWatchEntry));
        QVERIFY(!rig.view.controlEnabled(UnitControl::EngineFunctions));
        QCOMPARE(w->txtAddress(1)->text(), QString("1234"));
        // The maximum starts at the lowest value and the minimum at the highest, so the first
        // frame can move both.
        QCOMPARE(w->lblMax(0)->text(), QString("0"));
        QCOMPARE(w->lblMin(0)->text(), QString("FF"));
        QCOMPARE(w->lblCur(0)->text(), QString());
        w->start();
        QVERIFY(waitFor([&] { return !w->lblCur(2)->text().isEmpty(); }, 5000));
        QCOMPARE(rig.link.state(), ReceiveState(memread::kAddressWatchStream));
        QCOMPARE(rig.link.port().readThreshold(), 10);
        // The bytes at 0012, 1234 and 00FF: 0x12 ^ 0x00 = 12, 0x34 ^ 0x12 = 26 and 0xFF ^ 0x00 =
        // FF. After a steady stream, current value, maximum and minimum are the same.
        const QStringList expected{"12", "26", "FF"};
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(w->lblCur(n)->text(), expected[n]);
            QCOMPARE(w->lblMax(n)->text(), expected[n]);
            QCOMPARE(w->lblMin(n)->text(), expected[n]);
        }
        QVERIFY(!w->txtAddress(0)->isEnabled());
        savePicture(w, "adrwatch_watching.png");

        w->stop();
        QCOMPARE(rig.link.state(), EcuLink::kStopped);
        QCOMPARE(settings::read("AdrWatch", "Address2"), QString("1234"));
        QCOMPARE(w->lblCur(1)->text(), QString("26")); // kept after STOP
        w->txtAddress(1)->setText("0100");
        QCOMPARE(w->lblCur(1)->text(), QString()); // the edited row resets
        QCOMPARE(w->lblCur(0)->text(), QString("12"));
        QVERIFY(waitFor([&] { return w->btnStart()->isEnabled(); }, 3000)); // once the stop is answered
        w->start();
        // Address 0100 holds 0x00 ^ 0x01 = 1, shown without a leading zero. Only the watch started
        // again can bring this value, as the edit emptied the row.
        QVERIFY(waitFor([&] { return w->lblCur(1)->text() == "1"; }, 5000));
        QCOMPARE(w->lblCur(0)->text(), QString("12"));
        savePicture(w, "adrwatch_changed.png");

        // Closed while still watching, without Stop. The edited address 0100 is therefore not
        // saved, and the setting checked below still has the 1234 of the earlier Stop.
        w->close();
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        QVERIFY(rig.view.controlEnabled(UnitControl::EngineFunctions));
        QCOMPARE(settings::read("AdrWatch", "Address2"), QString("1234")); // closing does not save
    }

    // Closing during a read: back to idle, the bytes read so far in the closed .part file (never
    // under the chosen name), and the user told where, as Stop does.
    void closeDuringRead()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        const QString path = env.folder() + "/rom.bin";
        RomReadWindow *w = openRomRead(rig, path, "0000", "7FFF");
        QVERIFY(w);
        w->startRead();
        // Some bytes must be in before the window closes, otherwise there would be nothing to keep
        // or to report.
        QVERIFY(waitFor([&] { return w->prgBar()->value() >= 32; }, 10000));
        w->close();
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        // The window is gone by now, so the test must not use its pointer after this point.
        QVERIFY(!romWindow());
        QVERIFY(!QFile::exists(path));
        const QByteArray written = [&] {
            QFile f(RomImage::partPath(path));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // More than 32 bytes may be there, since the read can go on between the last look at the
        // bar and the closing.
        QVERIFY(written.size() >= 32);
        // The status label went with the window, so this time the report comes as a message box.
        QCOMPARE(int(env.messages->messages.size()), 1);
        QVERIFY(env.messages->messages[0].text.startsWith("Rom Data: Stopped: "));
        QVERIFY(env.messages->messages[0].text.contains(QDir::toNativeSeparators(RomImage::partPath(path))));
        for (int k = 0; k < written.size(); ++k)
            QCOMPARE(std::uint8_t(written[k]), simByte(k));
    }

    // The window list gives a window the main window's link, and never one that is gone.
    void mainWindowLink()
    {
        TestEnv env;
        AddressWatchWindow *orphan = nullptr;
        {
            MainWindow main;
            // From here on the same window names open windows on the main window's link. The tests
            // that depend on the factories reading the global pointer therefore stand before this
            // one.
            registerFeatureWindows();
            auto *rom = qobject_cast<RomReadWindow *>(feature::show(memread::kRomDataWindow, nullptr));
            QVERIFY(rom);
            // Becomes null if the window is deleted after closing, so the second close() below is
            // tried only on a window that still exists.
            QPointer<RomReadWindow> guard(rom);
            rom->close();
            QCOMPARE(main.link().state(), EcuLink::kIdleEntry);
            // Puts the state back by hand: a second close that told the link again would show up
            // as kIdleEntry.
            main.link().setState({});
            if (guard)
                guard->close(); // once only
            QCOMPARE(main.link().state(), ReceiveState());
            orphan = qobject_cast<AddressWatchWindow *>(feature::show(memread::kAddressWatchWindow, nullptr));
            QVERIFY(orphan);
            // Keeps the window alive after close(), so that it can still be started below. It has
            // no parent, so it outlives the main window and must be deleted by hand.
            orphan->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        orphan->close(); // the main window is gone: nothing to send, no crash
        // Without a link the start must be refused quietly, leaving the window not watching.
        orphan->start();
        QVERIFY(!orphan->watching());
        delete orphan;
    }

    // Watch values: strict comparisons for the maximum and minimum.
    void watchValues()
    {
        TestEnv env;
        AddressWatchWindow w(nullptr, nullptr);
        // The values begin after the two header bytes: 0x00, 0x7F and 0xFF. No link is needed, as
        // the frame goes straight to the window.
        w.showWatchedFrame(bytes({0xFF, 0x03, 0x00, 0x7F, 0xFF}));
        const QStringList cur{"0", "7F", "FF"};
        for (int n = 0; n < 3; ++n) {
            // In the first row 0 is not above the starting maximum 0, and in the last FF is not
            // below the starting minimum FF; both labels keep the text they had, which happens to
            // equal the value.
            QCOMPARE(w.lblCur(n)->text(), cur[n]);
            QCOMPARE(w.lblMax(n)->text(), n == 0 ? QString("0") : cur[n]);
            QCOMPARE(w.lblMin(n)->text(), n == 2 ? QString("FF") : cur[n]);
        }
        // The same value in all three rows moves different limits: 0x10 is above the first row's
        // maximum 0 and below the last row's minimum FF, while the first row's minimum stays at 0.
        w.showWatchedFrame(bytes({0xFF, 0x03, 0x10, 0x10, 0x10}));
        QCOMPARE(w.lblMax(0)->text(), QString("10"));
        QCOMPARE(w.lblMin(2)->text(), QString("10"));
        QCOMPARE(w.lblMin(0)->text(), QString("0"));
        w.showWatchedFrame(bytes({0xFF, 0x03, 0x10, 0x10})); // cut frame: nothing
        QCOMPARE(w.lblCur(0)->text(), QString("10"));
    }
};

// Supplies main() with the application object the widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(MemoryToolsTest)
#include "tst_memory_tools.moc"
