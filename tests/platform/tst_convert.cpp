/*
 * Checks the conversions between text and numbers: table rows drive the byte and 16-bit parsers
 * with the same text, while direct comparisons cover rounding, number text, hex and booleans.
 * Parsers hand back an empty result for text they refuse.
 */
#include "platform/Convert.h"

#include <QTest>

class ConvertTest : public QObject {
    Q_OBJECT
private slots:
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte");  // -1 = failure
        QTest::addColumn<int>("int16"); // 99999 = failure
        QTest::newRow("plain") << "12" << 12 << 12;
        QTest::newRow("blanks") << " 7 " << 7 << 7;
        QTest::newRow("half to even down") << "2.5" << 2 << 2;
        QTest::newRow("half to even up") << "3.5" << 4 << 4;
        // One past the byte range 0 to 255, yet an ordinary 16-bit value, so only the first parser
        // refuses it.
        QTest::newRow("byte overflow") << "256" << -1 << 256;
        QTest::newRow("negative") << "-1" << -1 << -1;
        QTest::newRow("int16 overflow") << "32768" << -1 << 99999;
        QTest::newRow("int16 edge") << "-32768" << -1 << -32768;
        QTest::newRow("empty") << "" << -1 << 99999;
        QTest::newRow("letters") << "abc" << -1 << 99999;
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, byte);
        QFETCH(int, int16);
        const auto b = convert::toByte(text);
        // The failure markers lie outside each type's range. -1 would not do for the 16-bit
        // column, where the "negative" row expects it as a real result.
        QCOMPARE(b ? int(*b) : -1, byte);
        const auto i = convert::toInt16(text);
        QCOMPARE(i ? int(*i) : 99999, int16);
    }

    void decimals()
    {
        // 0.125 and -1.25 are exact in binary, so they are true ties and go to the even digit:
        // 0.12 and -1.2.
        QCOMPARE(convert::roundTo(0.125, 2), 0.12);
        QCOMPARE(convert::roundTo(0.135, 2), 0.14);
        QCOMPARE(convert::roundTo(2.675, 1), 2.7);
        QCOMPARE(convert::roundTo(-1.25, 1), -1.2);
        QCOMPARE(convert::generalText(1.0f), QString("1"));
        QCOMPARE(convert::generalText(1.0523f), QString("1.0523"));
        QCOMPARE(convert::generalText(2450.0f), QString("2450")); // no grouping
        // Seven significant digits are kept.
        QCOMPARE(convert::generalText(float(1.0 / 3.0)), QString("0.3333333"));
    }

    void hexAndBool()
    {
        QCOMPARE(*convert::fromHex("EF", 2), 0xEFu);
        QCOMPARE(*convert::fromHex("7fff", 4), 0x7FFFu);
        // Blanks are refused here, unlike in the decimal parsers, and so is text longer than the
        // digit count passed.
        QVERIFY(!convert::fromHex("E 0", 2));
        QVERIFY(!convert::fromHex("ABC", 2));
        QVERIFY(!convert::fromHex("", 2));
        QCOMPARE(convert::toHex(0x0F), QString("F"));
        QCOMPARE(*convert::toBool("True"), true);
        QCOMPARE(*convert::toBool("0"), false);
        QCOMPARE(*convert::toBool("-1"), true);
        QVERIFY(!convert::toBool("maybe"));
        QCOMPARE(convert::boolText(false), QString("False"));
    }
};

QTEST_GUILESS_MAIN(ConvertTest)
#include "tst_convert.moc"
