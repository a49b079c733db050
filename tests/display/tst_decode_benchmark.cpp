#include "params/SharedData.h"
#include "params/GaugeSelections.h"
#include "display/FrameDecoding.h"
#include "params/LiveValues.h"
#include "params/StreamSelection.h"
#include "params/UserPreferences.h"
#include "support/TestEnv.h"

#include <QTest>
#include <memory>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

// Time per received block of the longest display frame: twelve two-byte
// parameters and all four switch registers (the frame length 28), in a block of the
// stream's receive threshold with the header a few bytes in.
class DecodeBenchmark : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fullFrame_data();
    void fullFrame();
    void dashFrame();

private:
    std::unique_ptr<TestEnv> env_;
};

void DecodeBenchmark::init() { env_ = std::make_unique<TestEnv>(); }
void DecodeBenchmark::cleanup() { env_.reset(); }

void DecodeBenchmark::fullFrame_data()
{
    QTest::addColumn<bool>("diesel");
    QTest::addColumn<bool>("imperial");
    QTest::newRow("petrol, km/h, Celsius") << false << false;
    QTest::newRow("diesel, mph, Fahrenheit") << true << true;
}

void DecodeBenchmark::fullFrame()
{
    QFETCH(bool, diesel);
    QFETCH(bool, imperial);
    SharedData &d = shared();
    UserPreferences prefs;
    prefs.setDiesel(diesel);
    prefs.setMph(imperial);
    prefs.setFahrenheit(imperial);
    prefs.setSpeedCorrection(1.05f);
    prefs.setTimingCorrection(2);
    // Every two-byte petrol parameter, some twice, so that each cell reads a word.
    const std::uint8_t cells[12] = {0, 1, 2, 12, 19, 29, 41, 0, 1, 2, 12, 19};
    std::copy(std::begin(cells), std::end(cells), sel.gaugeSelection().begin());
    for (int k = 12; k < 16; ++k)
        sel.gaugeSelection()[std::size_t(k)] = 1;
    sel.setFrameLength(28);
    // The stream asked for this selection.
    StreamSelection stream;
    LiveValues live;
    stream.setDisplay(sel.gaugeSelection(), sel.frameLength());

    QByteArray block = QByteArray::fromHex("5533");
    block += char(0xFF);
    block += char(28);
    for (int i = 0; i < 28; ++i)
        block += char(0x11 * (i % 15) + 3);
    block.append((28 + 2) * 2 - block.size(), '\0');

    decoding::getFullData(block, stream, live, decoding::kNoWideBandRatio, prefs);
    QVERIFY(live.value(0) > 0.0f);
    QVERIFY(!live.lampText(12).isEmpty());

    QBENCHMARK {
        decoding::getFullData(block, stream, live, decoding::kNoWideBandRatio, prefs);
    }
}

void DecodeBenchmark::dashFrame()
{
    SharedData &d = shared();
    sel.dashSelection() = {3, 1};
    sel.setDashFrameLength(3);
    StreamSelection stream;
    LiveValues live;
    stream.setDash(sel.dashSelection(), sel.dashFrameLength());
    const QByteArray block = QByteArray::fromHex("FF060050288C00FA00000000000000000000");
    QBENCHMARK {
        decoding::getDashData(block, stream, live, decoding::kNoWideBandRatio, UserPreferences::defaults());
    }
    QCOMPARE(live.value(1), 1.25f);
}

QTEST_GUILESS_MAIN(DecodeBenchmark)
#include "tst_decode_benchmark.moc"

