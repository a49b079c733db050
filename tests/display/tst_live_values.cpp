#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "display/FrameDecoding.h"
#include "display/RequestList.h"
#include "link/EcuLink.h"
#include "params/Catalogue.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "params/StreamSelection.h"
#include "params/UserPreferences.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

bool nothingRead(const LiveValues &live)
{
    for (float v : live.values())
        if (!std::isnan(v))
            return false;
    for (const QString &text : live.lampTexts())
        if (!text.isEmpty())
            return false;
    return true;
}

// The default display frame (18 bytes), whole: the next header follows it.
const QByteArray kFrame = QByteArray::fromHex("FF12 00401E8C9B6400C8641900FA3233118201 80 FF12");

} // namespace

// The live values: a new stream starts with nothing read, and each decoded frame is one change.
class LiveValuesTest : public QObject {
    Q_OBJECT
private slots:
    void newStreamReadsNothing()
    {
        TestEnv env;
        QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        EcuLink link;
        StreamSelection stream;
        LiveValues live;
        QVERIFY(nothingRead(live));
        QVERIFY(requests::iniFullData(link, sel, stream, live));
        QVERIFY(decoding::getFullData(kFrame, stream, live, decoding::kNoWideBandRatio, UserPreferences::defaults()));
        QVERIFY(!nothingRead(live));
        QVERIFY(requests::iniFullData(link, sel, stream, live));
        QVERIFY(nothingRead(live));

        QVERIFY(decoding::getFullData(kFrame, stream, live, decoding::kNoWideBandRatio, UserPreferences::defaults()));
        QVERIFY(requests::buildDashList(link, sel, stream, live));
        QVERIFY(nothingRead(live));
    }

    // A block without a frame changes no value.
    void blockWithoutFrameChangesNothing()
    {
        TestEnv env;
        QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
        buildEngineCatalogue(UserPreferences::defaults(), sel);
        StreamSelection stream;
        stream.setDisplay(sel.gaugeSelection(), sel.frameLength());
        LiveValues live;
        QVERIFY(decoding::getFullData(kFrame, stream, live, decoding::kNoWideBandRatio, UserPreferences::defaults()));
        const auto read = [&] {
            QStringList texts;
            for (float v : live.values())
                texts << QString::number(v);
            return texts;
        };
        const QStringList before = read();
        QVERIFY(!decoding::getFullData(QByteArray(40, '\x20'), stream, live, decoding::kNoWideBandRatio, UserPreferences::defaults()));
        QCOMPARE(read(), before);
    }
};

QTEST_GUILESS_MAIN(LiveValuesTest)
#include "tst_live_values.moc"

