/*
 * Checks the path of fault codes from raw ECU bytes to the text in a window. The lower tests need
 * no ECU: the frame decoder fills a DiagBuffer, with the count in cell 0 and then codes
 * alternating with start counts, and the listing turns such a buffer into text and a cursor
 * position. One test drives EngineCodesWindow by hand on a bare link, and the last two run the
 * whole chain against a simulated ECU. Those two need a fixed order: simulator ready, engine
 * connected, self diagnosis started, and only then the window looked up. The speed frame decoder
 * is checked here too.
 */
#include "app/LinkNotices.h"
#include "app/EngineFunctions.h"
#include "app/StartupSettings.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "driving/SpeedFrame.h"
#include "params/UserPreferences.h"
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
#include "tools/FaultCodes.h"
#include "tools/SelfDiagStates.h"
#include "tools/ui/EngineCodesWindow.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using faults::DiagBuffer;

namespace {

// Each pair of digits gives one byte, leading 00 pairs included, so a header stands at the index
// where the row shows it.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Fills the cells from cell 0 on and leaves the rest zero. The count is written by hand, not
// derived: {4, 0x12, 3, 0x55, 0} means four bytes, so two pairs, while {0, 0x12, 3} states a count
// that covers none of its cells.
DiagBuffer buffer(std::initializer_list<int> bytes)
{
    DiagBuffer b{};
    std::size_t k = 0;
    for (int v : bytes)
        b[k++] = std::uint8_t(v);
    return b;
}

// The line ends in CR LF, as the listing builds it. A text widget turns that into a single line
// break, so lengths differ between the two.
QString suffix(int starts) { return QStringLiteral(" >Car started %1 times with this fault\r\n").arg(starts); }

// The link rig with the self-diagnosis chain on top. The chain reaches its window through the host
// by name, and the factory registered under that name builds the real window.
struct Rig : LinkRig {
    SelfDiagStates diag{link, view, host.window<SelfDiagView>(SelfDiagStates::kWindow)};
    Rig()
    {
        // The factory keeps this rig's address, so it must not run once the rig is gone. It hands
        // the window the same link the chain works on, which is how a click on Reset reaches the
        // chain.
        feature::registerWindow(SelfDiagStates::kWindow, [this](QWidget *owner) { return new EngineCodesWindow(owner, &link, view.prefs); });
    }
    // Looked up afresh on each call, so it is null before the window opens and again once it has
    // closed. The tests wait on both.
    EngineCodesWindow *window() const { return qobject_cast<EngineCodesWindow *>(feature::find(SelfDiagStates::kWindow)); }
};


} // namespace

// QtTest runs a slot once per row of the slot with the same name plus _data. A failed check ends
// only the current row.
class SelfDiagTest : public QObject {
    Q_OBJECT
private slots:
    // The rows pin the rule for a whole frame: FF at the first byte, then the count, then at least
    // that many bytes. FF 04 12 03 55 01 qualifies with four bytes after the count; FF 08 14 05 21
    // promises eight and carries three, so nothing may be written.
    void frameDecoder_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("count");   // cell 0 afterwards
        QTest::addColumn<QByteArray>("cells"); // cells 1 to 255 afterwards
        // The buffer starts with every cell 0xEE, so kept cells show.
        const QByteArray old(255, char(0xEE));
        // The expected cells are the new bytes followed by the old filling from that index on, 255
        // in total. A decoder that cleared the rest of the buffer would fail here.
        auto after = [&](const QByteArray &fresh) { return fresh + old.mid(fresh.size()); };
        // The frame comes whole from the stream and is decoded from its first byte.
        QTest::newRow("frame") << hex("FF 04 12 03 55 01") << 4 << after(hex("12 03 55 01"));
        // A count of zero is still an accepted frame: cell 0 becomes 0 and the others keep their
        // old contents.
        QTest::newRow("count 0") << hex("FF 00") << 0 << old;
        QTest::newRow("not at the first byte") << hex("30 FF 04 12 03 55 01") << 0xEE << old;
        QTest::newRow("no FF") << hex("30 CF 2E") << 0xEE << old;
        QTest::newRow("empty block") << QByteArray() << 0xEE << old;
        QTest::newRow("FF alone") << hex("FF") << 0xEE << old;
        QTest::newRow("count beyond the frame") << hex("FF 08 14 05 21") << 0xEE << old;
        // 0x33 is 51 and only 50 bytes follow, so the frame is one short. The last row has the
        // same count with all 51 bytes.
        QTest::newRow("count 51, a code missing") << hex("FF 33") + QByteArray(50, 0x11) << 0xEE << old;
        QByteArray big = hex("FF FF");
        for (int k = 0; k < 200; ++k)
            big.append(char(k));
        QTest::newRow("count 255, cut off") << big << 0xEE << old;
        // The 200 bytes from above plus these 55 make exactly the 255 that the count asks for,
        // which fills the buffer to its last cell.
        big.append(55, 0x11);
        // Every code of the frame, not only the first 50.
        QTest::newRow("count 255, whole frame") << big << 255 << big.mid(2);
        // The header value may also occur as a code. The second FF must be stored as data, not
        // taken as the start of another frame.
        QTest::newRow("code FF") << hex("FF 04 FF 04 12 03") << 4 << after(hex("FF 04 12 03"));
        QByteArray codes51;
        for (int k = 0; k < 51; ++k)
            codes51.append(char(k));
        QTest::newRow("count 51") << hex("FF 33") + codes51 << 51 << after(codes51);
    }
    void frameDecoder()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, count);
        QFETCH(QByteArray, cells);
        DiagBuffer data;
        data.fill(0xEE);
        // An expected count of 0xEE stands for a refused block, as cell 0 then keeps its filling
        // and the result must be false. A row whose real count is 0xEE could therefore not be told
        // from a refusal.
        QCOMPARE(faults::getSelfDiagData(block, data), count != 0xEE);
        QCOMPARE(int(data[0]), count);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(data.data() + 1), 255), cells);
    }

    // The data byte counts in steps of 2 km/h: 0x32 is 50, so 100 km/h, and 100 / 1.6 gives 62.5
    // mph. The correction multiplies the result: 255 * 2 * 1.05 = 535.5.
    void speedDecoder_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("mph");
        QTest::addColumn<float>("correct");
        QTest::addColumn<float>("value");
        QTest::newRow("km/h") << hex("00 FF 01 32 FF 01 32") << false << 1.0f << 100.0f;
        QTest::newRow("mph") << hex("00 FF 01 32 FF 01 32") << true << 1.0f << 62.5f;
        QTest::newRow("corrected") << hex("FF 01 32 FF 01") << false << 1.05f << 105.0f;
        QTest::newRow("corrected 255") << hex("FF 01 FF FF 01") << false << 1.05f << 535.5f;
        // A complete frame with the next header behind it, yet it starts too far into the block to
        // be used. The accepted rows have their header at index 0 or 1.
        QTest::newRow("header at 4") << hex("00 00 00 00 FF 01 32 FF 01") << false << 1.0f << -1.0f;
        // Only the next header proves a frame: a frame alone or a cut one is none.
        QTest::newRow("frame alone") << hex("00 FF 01 32") << false << 1.0f << -1.0f;
        // The FF at index 0 has no FF 01 three bytes later, and the one at index 2 is followed by
        // 00 after its data byte, so neither is proved.
        QTest::newRow("cut frame") << hex("FF 01 FF 01 32 00") << false << 1.0f << -1.0f;
        QTest::newRow("no data byte") << hex("00 FF 01") << false << 1.0f << -1.0f;
        QTest::newRow("empty") << QByteArray() << false << 1.0f << -1.0f;
    }
    void speedDecoder()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, mph);
        QFETCH(float, correct);
        QFETCH(float, value);
        TestEnv env;
        UserPreferences prefs;
        prefs.setMph(mph);
        prefs.setSpeedCorrection(correct);
        LiveValues live;
        // A decoded speed is not negative here, so -1 still standing afterwards shows that the
        // block was refused and the old value kept.
        live.setValue(6, -1.0f);
        driving::getSpeedData(block, live, prefs);
        QCOMPARE(live.value(6), value);
    }

    // The same key can have a different text, or none, depending on the engine: A1 is an oxygen
    // sensor heater for petrol and the catalyst for diesel, while 15 exists for diesel only.
    void codeTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("diesel");
        QTest::addColumn<QString>("text"); // empty: no row
        QTest::newRow("7C") << 0x7C << false << "Code 7C: Code 7C";
        QTest::newRow("7B") << 0x7B << false << "Code 7B: Code 7B";
        QTest::newRow("FF petrol") << 0xFF << false << "Code 16F: Injector Circ-Cyl1 (P0201)";
        QTest::newRow("FF diesel") << 0xFF << true << "";
        QTest::newRow("A1 petrol") << 0xA1 << false << "Code 101: HO2S1 HTR (B2) (P0155)";
        QTest::newRow("A1 diesel") << 0xA1 << true << "Code 101: Catalyst";
        QTest::newRow("E8 petrol") << 0xE8 << false << "Code 148: IMMU";
        QTest::newRow("E8 diesel") << 0xE8 << true << "Code 148: IMMU";
        QTest::newRow("15 diesel") << 0x15 << true << "Code 15: Cont Sleev Pos Sen";
        QTest::newRow("15 petrol") << 0x15 << false << "";
        QTest::newRow("19 petrol") << 0x19 << false << "Code 19: Press Reg/Cont S/V (P1230)";
        QTest::newRow("19 diesel") << 0x19 << true << "";
        QTest::newRow("11 petrol") << 0x11 << false << "Code 11: Camshaft Angle Sensor circuit (CAS)(P0340)";
        QTest::newRow("11 diesel") << 0x11 << true << "Code 11: CAM Pos Sen(Pump)";
        QTest::newRow("2C petrol") << 0x2C << false << "Code 2C: Knock Sensor-B2 (0330)";
    }
    void codeTexts()
    {
        QFETCH(int, code);
        QFETCH(bool, diesel);
        QFETCH(QString, text);
        // A missing row comes back as an empty optional. It is turned into an empty string, which
        // compares equal to the "" in the row.
        QCOMPARE(faults::codeText(std::uint8_t(code), diesel).value_or(QString()), text);
    }

    // Every row: key unique in its table, and the number in the text is the key as the ECU lists it.
    void tablesAreConsistent()
    {
        // The sizes are fixed numbers, so adding or removing a table row means changing them here
        // as well.
        QCOMPARE(faults::PetrolCodeTexts().size(), std::size_t(135));
        QCOMPARE(faults::DieselCodeTexts().size(), std::size_t(77));
        for (auto table : {faults::PetrolCodeTexts(), faults::DieselCodeTexts()}) {
            QSet<int> seen;
            for (const auto &row : table) {
                QVERIFY(!seen.contains(row.code));
                seen.insert(row.code);
                // A to E read as 10 to 14; the F row stands as 16, as the ECU's list has it.
                const int high = (row.code >> 4) == 0xF ? 16 : row.code >> 4;
                // The high digit is written in decimal and the low one in hex: A1 gives 10 and 1,
                // so 101, and FF gives 16 and F, so 16F. Keys below A0 are plain hex without a
                // leading zero, so key 0 reads "Code 0".
                const QString number = high >= 0xA ? QString::number(high) + QString::number(row.code & 0xF, 16).toUpper()
                                                   : QString::number(row.code, 16).toUpper();
                // The colon belongs to the comparison; without it the number 1 would also match a
                // text that starts with "Code 12".
                QVERIFY2(QString(row.text).startsWith("Code " + number + ": "), row.text);
            }
        }
    }

    // A cursor of -1 stands for the end of the text, which the test works out from its length; 0
    // is the top, expected for an empty list and for "No Faults" alone.
    void listing_data()
    {
        QTest::addColumn<DiagBuffer>("codes");
        QTest::addColumn<bool>("diesel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        const QString noFaults = "Code 55: No Faults";
        const QString l12 = "Code 12: Air-Flow Meter circuit (AFM)(P0100)" + suffix(3);
        // The count decides, not the cells: code 12 lies in the buffer but outside the frame, so
        // it must not be listed.
        QTest::newRow("count 0") << buffer({0, 0x12, 3}) << false << "" << 0;
        QTest::newRow("no faults") << buffer({2, 0x55, 0}) << false << noFaults << 0;
        // "No Faults" beside a reported code never hides it, nor stands beside it.
        QTest::newRow("12 then 55") << buffer({4, 0x12, 3, 0x55, 0}) << false << l12 << -1;
        QTest::newRow("55 then 12") << buffer({4, 0x55, 0, 0x12, 3}) << false << l12 << -1;
        QTest::newRow("55 twice") << buffer({4, 0x55, 0, 0x55, 0}) << false << noFaults << 0;
        QTest::newRow("stall") << buffer({2, 0x00, 1}) << false << "Code 0: Engine stall" + suffix(1) << -1;
        // Without a table row, petrol gives the bare number with no colon and no leading zero; the
        // diesel rows expect two digits and "No description". The start count is shown either way.
        QTest::newRow("unknown 07") << buffer({2, 0x07, 0}) << false << "Code 7" + suffix(0) << -1;
        QTest::newRow("unknown 15") << buffer({2, 0x15, 255}) << false << "Code 15" + suffix(255) << -1;
        // A code the diesel table lacks is a fault all the same.
        QTest::newRow("diesel unknown listed")
            << buffer({4, 0x1A, 2, 0xA1, 4}) << true
            << "Code 1A: No description" + suffix(2) + "Code 101: Catalyst" + suffix(4) << -1;
        QTest::newRow("diesel unknown 05") << buffer({2, 0x05, 0}) << true << "Code 05: No description" + suffix(0) << -1;
        QTest::newRow("letters petrol")
            << buffer({12, 0x12, 3, 0x1A, 1, 0x7C, 2, 0xA1, 0, 0xE8, 9, 0xFF, 7}) << false
            << l12 + "Code 1A: Tandem T/P Sen (P1125)" + suffix(1) + "Code 7C: Code 7C" + suffix(2)
                   + "Code 101: HO2S1 HTR (B2) (P0155)" + suffix(0) + "Code 148: IMMU" + suffix(9)
                   + "Code 16F: Injector Circ-Cyl1 (P0201)" + suffix(7)
            << -1;
        // An odd count: the last code has no start count in the frame; the cell after
        // it is an older frame's, so none is shown.
        QTest::newRow("odd count: last code without a start count")
            << buffer({3, 0x12, 3, 0x14, 6}) << false << l12 + "Code 14: Speed Sensor circuit (P0500)\r\n" << -1;
        // Every pair the frame carries, beyond 25 too.
        DiagBuffer full{};
        QString all;
        // Odd cells get the code and even cells get k as the start count, so the lines read 1, 3,
        // 5 up to 55. As each line differs, a skipped or repeated pair shows up in the comparison.
        for (int k = 1; k <= 56; k += 2) {
            full[std::size_t(k)] = 0x12;
            full[std::size_t(k + 1)] = std::uint8_t(k);
            all += "Code 12: Air-Flow Meter circuit (AFM)(P0100)" + suffix(k);
        }
        full[0] = 56;
        QTest::newRow("28 pairs") << full << false << all << -1;
        full[0] = 52;
        QTest::newRow("26 pairs") << full << false << all.section("\n", 0, 25, QString::SectionIncludeTrailingSep) << -1;
        // 49 bytes are 24 pairs and one code alone. Cell 50 still holds a start count, but it lies
        // beyond the count, so the last line carries none.
        full[0] = 49;
        QTest::newRow("count 49") << full << false
                                  << all.section("\n", 0, 23, QString::SectionIncludeTrailingSep)
                                         + "Code 12: Air-Flow Meter circuit (AFM)(P0100)\r\n"
                                  << -1;
    }
    void listing()
    {
        QFETCH(DiagBuffer, codes);
        QFETCH(bool, diesel);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        const faults::Listing got = faults::listCodes(codes, diesel);
        QCOMPARE(got.text, text);
        QCOMPARE(got.cursor, cursor < 0 ? int(text.size()) : cursor);
    }

    // No ECU answers here, so each step is judged by the window's text and by the state it puts
    // the link in. The steps build on one another: what counts as a new buffer depends on the one
    // shown before.
    void windowLists()
    {
        TestEnv env;
        EcuLink link;
        showLinkNotices(link);
        EngineCodesWindow w(nullptr, &link);
        QCOMPARE(w.windowTitle(), QString("Self Diagnostics"));
        QCOMPARE(w.codesBox()->title(), QString("Diagnostic Codes"));
        QCOMPARE(w.btnReset()->text(), QString("Reset ECU"));
        QVERIFY(w.btnReset()->isEnabled());

        // All zero right after opening equals the forgotten buffer: not listed.
        w.txtFaults()->setPlainText("untouched");
        w.displayCodes(DiagBuffer{});
        QCOMPARE(w.txtFaults()->toPlainText(), QString("untouched"));

        const DiagBuffer codes = buffer({4, 0x55, 0, 0x12, 3});
        w.displayCodes(codes);
        QCOMPARE(w.faultText(), "Code 12: Air-Flow Meter circuit (AFM)(P0100)" + suffix(3));
        QCOMPARE(w.txtFaults()->toPlainText(),
                 "Code 12: Air-Flow Meter circuit (AFM)(P0100) >Car started 3 times with this fault\n");
        // The end of the document: 44 characters of code text, 37 of start count and one line
        // break make 82. The listing itself is 83 long because of its CR LF.
        QCOMPARE(w.txtFaults()->textCursor().position(), 82);

        // The same buffer again: nothing moves, not even the user's selection.
        QTextCursor sel = w.txtFaults()->textCursor();
        // Positions 2 to 6 cover "de 1" of "Code 12". Setting the text again would drop this
        // selection, so its survival proves the widget was left alone.
        sel.setPosition(2);
        sel.setPosition(6, QTextCursor::KeepAnchor);
        w.txtFaults()->setTextCursor(sel);
        w.displayCodes(codes);
        QCOMPARE(w.txtFaults()->textCursor().selectedText(), QString("de 1"));

        // Reset: resetting text at once, button off, clear chain entered.
        w.btnReset()->click();
        QCOMPARE(w.faultText(), QString("****  RESETTING ECU  ****"));
        QVERIFY(!w.btnReset()->isEnabled());
        QCOMPARE(link.state(), SelfDiagStates::kClearEntry);

        // After EraseOldCodes a zero buffer is not listed, the same codes are listed again.
        w.EraseOldCodes();
        // Forgetting the old codes brings the button back but leaves the resetting text in place
        // until a non-zero buffer arrives. Otherwise the list would go blank between the reset and
        // the first new frame.
        QVERIFY(w.btnReset()->isEnabled());
        w.displayCodes(DiagBuffer{});
        QCOMPARE(w.faultText(), QString("****  RESETTING ECU  ****"));
        w.displayCodes(codes);
        QVERIFY(w.faultText().endsWith(suffix(3)));

        // Closing sends the stop once.
        w.close();
        QCOMPARE(link.state(), EcuLink::kIdleEntry);
        // The state is emptied by hand so that a second stop would be visible: if closing again
        // sent one, the link would be back at kIdleEntry.
        link.setState({});
        w.close();
        QCOMPARE(link.state(), ReceiveState());
    }

    // Against the simulated ECU: read, list, clear, read again, close back to idle; also on a line
    // with stale tails and adapter batching.
    void chainEndToEnd_data()
    {
        QTest::addColumn<bool>("realLine");
        QTest::newRow("plain line") << false;
        QTest::newRow("real line") << true;
    }
    void chainEndToEnd()
    {
        QFETCH(bool, realLine);
        TestEnv env;
        // The simulated codes are pairs of code and start count: 14 with 5 starts, then 21 with 2.
        // The listed text below follows from them.
        SimUnits sim(realLine ? SimLine::real() : SimLine(), {"--ecu-part", "3F010", "--registers", "00-3A",
                                                              "--codes-ecu", "14 05 21 02"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        QVERIFY(engine::start(engine::Function::SelfDiag, rig.link, rig.view));
        QVERIFY(waitFor([&] { return rig.link.state() == SelfDiagStates::kCodes; }, 5000));
        QCOMPARE(rig.link.port().readThreshold(), 100);
        QCOMPARE(rig.host.opened, QStringList{"EngineCodesWindow"});
        QVERIFY(!rig.view.controlEnabled(UnitControl::EngineFunctions));
        EngineCodesWindow *w = rig.window();
        QVERIFY(w);
        const QString listed = "Code 14: Speed Sensor circuit (P0500)" + suffix(5)
                               + "Code 21: Ignition signal circuit (P1320)" + suffix(2);
        QVERIFY(waitFor([&] { return w->faultText() == listed; }, 5000));
        QVERIFY(w->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/EngineCodesWindow-codes.png")));

        // Reset: clear chain, then the codes are read anew: the unit reports no faults.
        const int progress = rig.link.progress();
        QTest::mouseClick(w->btnReset(), Qt::LeftButton);
        QCOMPARE(w->faultText(), QString("****  RESETTING ECU  ****"));
        QVERIFY(!w->btnReset()->isEnabled());
        // The chain goes on from kCleared to kCodes by itself, so the threshold has to be read
        // straight after this wait.
        QVERIFY(waitFor([&] { return rig.link.state() == SelfDiagStates::kCleared; }, 5000));
        QCOMPARE(rig.link.port().readThreshold(), 200);
        // The state alone is not enough, as the chain was in kCodes before the reset too. The
        // enabled button shows that the old codes were dropped, and the new list may still take a
        // moment, hence the separate wait below.
        QVERIFY(waitFor([&] { return rig.link.state() == SelfDiagStates::kCodes && w->btnReset()->isEnabled(); }, 5000));
        QVERIFY(waitFor([&] { return w->faultText() == "Code 55: No Faults"; }, 5000));
        QCOMPARE(rig.link.chain().codeBuffer()[0], std::uint8_t(2));
        QCOMPARE(rig.link.chain().codeBuffer()[1], std::uint8_t(0x55));
        QVERIFY(rig.link.progress() != progress);
        QCOMPARE(rig.window(), w); // the same window, listing again
        QVERIFY(w->grab().save(QStringLiteral(TORVANE_BINARY_DIR "/EngineCodesWindow-cleared.png")));

        // Esc: stop, then the idle stream with the part number and the buttons back.
        rig.view.ecu = kNoPartNumber;
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !rig.window(); }, 2000));
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle && rig.view.ecu == "3F010"; }, 5000));
        QVERIFY(rig.view.controlEnabled(UnitControl::EngineFunctions));
    }

    // A code set the ECU reports as "no faults", and codes that change while the stream runs.
    void codesChangeWhileListing()
    {
        TestEnv env;
        SimUnits sim({"--ecu-part", "3F010", "--registers", "00-3A", "--codes-ecu", "55 00"});
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig));
        QVERIFY(engine::start(engine::Function::SelfDiag, rig.link, rig.view));
        EngineCodesWindow *w = nullptr;
        // The window pointer is assigned inside the condition, because the window does not exist
        // until the chain opens it; the null check must come before the text is read.
        QVERIFY(waitFor([&] { return (w = rig.window()) && w->faultText() == "Code 55: No Faults"; }, 5000));
        // The new set contains FF as a code, the same byte that opens a frame, so the running
        // stream holds a false frame start inside each real frame.
        QVERIFY(sim.command("codes ecu 12 03 FF 01"));
        const QString listed = "Code 12: Air-Flow Meter circuit (AFM)(P0100)" + suffix(3)
                               + "Code 16F: Injector Circ-Cyl1 (P0201)" + suffix(1);
        // Blocks that begin inside a frame may show part of it; the whole list follows.
        QVERIFY(waitFor([&] { return w->faultText() == listed; }, 5000));
        // Closing sends the stop, and the wait lets the chain get back to the idle stream before
        // the rig and the simulator are torn down.
        w->close();
        QVERIFY(waitFor([&] { return rig.link.state() == ConnectStates::kEngineIdle; }, 5000));
    }
};

// The windows need an application object, which this macro creates before it runs the slots. The
// class is declared in a source file, so its generated meta-object code has to be included after
// it.
QTEST_MAIN(SelfDiagTest)
#include "tst_self_diag.moc"
