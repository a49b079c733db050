/*
 * Feeds hand-built receive blocks to the identification functions and checks what these leave in
 * the preferences, the gauge selections and a view that stands in for the window. The two helpers
 * build a frame and repeat it behind filler bytes, so a test chooses where the first header stands
 * and where the block ends. Slots ending in _data fill the table whose rows Qt Test passes one at
 * a time to the slot of the same name, which starts with fresh objects for every row. The last
 * test takes no block: it goes from the preferences to the shared gauge catalogue.
 */
#include "params/GaugeSelections.h"
#include "params/SharedData.h"
#include "link/UnitIdentification.h"
#include "support/FakeView.h"
#include "support/TestEnv.h"

#include <QTest>
#include <algorithm>

namespace {

// A block of `size` bytes: 0x11 up to `at`, then `frame` again and again, as the unit repeats it.
QByteArray blockWith(int size, int at, const QByteArray &frame)
{
    QByteArray block(at, char(0x11));
    while (block.size() < size)
        block += frame;
    // The cut may fall inside a frame, as a read from the line may. The frame must not be empty,
    // or the loop above would never end.
    return block.left(size);
}

// A frame of 24 bytes: the header 0xFF 0x16, whose count is 22, then the data with the kind first
// and the suffix in its last five bytes (17 to 21). The suffix must be five bytes long, or the
// data no longer fits the count.
QByteArray ecmFrame(std::uint8_t kind, const QByteArray &suffix)
{
    QByteArray data(22, char(0x20));
    data[0] = char(kind);
    data.replace(17, 5, suffix);
    return QByteArray("\xFF\x16", 2) + data;
}

} // namespace

class IdentificationTest : public QObject {
    Q_OBJECT
private slots:
    void engineKind_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("diesel");
        QTest::newRow("0x92 at 3: diesel") << 3 << 0x92 << true << true;
        QTest::newRow("0xEF: petrol") << 0 << 0xEF << true << false;
        QTest::newRow("0x10: diesel") << 24 << 0x10 << true << true;
        QTest::newRow("header at 25: not searched") << 25 << 0x92 << false << false;
    }
    void engineKind()
    {
        QFETCH(int, at);
        QFETCH(int, kind);
        QFETCH(bool, found);
        QFETCH(bool, diesel);
        TestEnv env;
        GaugeSelections sel;
        sel.setFrameLength(99); // a rebuild resets it
        // At least 26 bytes follow the filler: the frame and the next header. With the header at
        // 25 the block grows to 51 bytes, so that row misses because of the header's place and not
        // because the frame is incomplete.
        const QByteArray block = blockWith(std::max(48, at + 26), at, ecmFrame(std::uint8_t(kind), "3F010"));
        QByteArray copy = block;
        UserPreferences prefs;
        ident::getEcuType(copy, prefs, sel);
        QCOMPARE(copy, block); // the block is recorded as it arrived
        QCOMPARE(prefs.diesel(), diesel);
        // The petrol row and the row with no header found both expect diesel to be false; only the
        // frame length, moved off 99 by a find, tells them apart.
        QCOMPARE(sel.frameLength() != 99, found);
    }

    void partNumberOnce()
    {
        TestEnv env;
        FakeView view;
        shared().catalogue()[0].setIsValid(true);
        shared().catalogue()[6].setIsValid(true);
        const QByteArray block = blockWith(48, 2, ecmFrame(0x00, "\x33\x46\x30\x31\x30"));
        ident::showEcuNo(block, view);
        QCOMPARE(view.ecu, QString("3F010"));
        QVERIFY(view.controlEnabled(UnitControl::EngineFunctions));
        QVERIFY(!view.controlEnabled(UnitControl::TripComputer)); // entry 12 not valid
        ident::disableEngineFunctions(view);
        ident::showEcuNo(block, view); // the label is filled: nothing changes
        QVERIFY(!view.controlEnabled(UnitControl::EngineFunctions));
    }

    // Only a frame the next header proves names the unit: a first frame cut short (its
    // suffix would be read from the frame after it) or a block that ends before the next
    // header leaves the label as it was, for the stream's next block.
    void partNumberProven_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("shown");
        const QByteArray frame = ecmFrame(0xA2, "3F010");
        // The header at 0 would need the next one at 24, which is inside the second frame (10 to
        // 33). The header at 10 has its successor at 34.
        QTest::newRow("first frame cut to 10 bytes") << (frame.left(10) + frame + frame) << "3F010";
        // 10 + 24 bytes make 34, so the block stops exactly where the proving header would begin.
        QTest::newRow("cut frame, no next header") << (frame.left(10) + frame).left(40) << kNoPartNumber;
        QTest::newRow("one frame alone") << blockWith(24, 0, frame) << kNoPartNumber;
        // The false header at 0 points to 24, a suffix byte of the real frame, which runs from 3
        // to 26 and is proven by the header at 27.
        QTest::newRow("data pair before the frame") << (QByteArray("\xFF\x16\x11", 3) + frame + frame) << "3F010";
    }
    void partNumberProven()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, shown);
        TestEnv env;
        FakeView view;
        ident::showEcuNo(block, view);
        QCOMPARE(view.ecu, shown);
        QCOMPARE(view.controlEnabled(UnitControl::EngineFunctions), shown != kNoPartNumber);
    }

    void hicasShortFrame()
    {
        TestEnv env;
        FakeView view;
        QByteArray frame("\xFF\x0C", 2);
        // Seven filler bytes and the five of the suffix make the 12 that the count 0x0C announces.
        frame += QByteArray(7, char(0x20)) + "XY789";
        ident::getConnectHICAS(blockWith(56, 2, frame), view);
        QCOMPARE(view.hicas, QString("XY789"));
        QVERIFY(view.controlEnabled(UnitControl::HicasFunctions));
        QVERIFY(view.runState().unitConnected());
    }

    void airBagWindow_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0xFF at 10") << 10 << true;
        // The block still holds the pair from 11 on, so the place alone decides.
        QTest::newRow("0xFF at 11") << 11 << false;
    }
    void airBagWindow()
    {
        QFETCH(int, at);
        QFETCH(bool, enabled);
        TestEnv env;
        FakeView view;
        ident::getConnectAirBag(blockWith(20, at, QByteArray("\xFF\x03", 2)), view);
        QCOMPARE(view.controlEnabled(UnitControl::AirBagFunctions), enabled);
        QCOMPARE(view.runState().unitConnected(), enabled);
    }

    void computedEntries()
    {
        TestEnv env;
        UserPreferences prefs;
        prefs.setDiesel(true);
        ident::setGaugeValid(prefs);
        QVERIFY(shared().catalogue()[24].isValid());
        QVERIFY(!shared().catalogue()[20].isValid() && !shared().catalogue()[21].isValid());
        // The same catalogue is computed again, so entries 20 and 21 must change from the diesel
        // result.
        prefs.setDiesel(false);
        ident::setGaugeValid(prefs);
        QVERIFY(shared().catalogue()[20].isValid() && shared().catalogue()[21].isValid());
    }
};

QTEST_GUILESS_MAIN(IdentificationTest)
#include "tst_identification.moc"
