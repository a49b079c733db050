#include "link/UnitExpectation.h"

#include <QTest>

// What the unit may wait for after each byte sent and answer received, and which byte may
// go out next: a table of exchanges, each a script of steps.

namespace {

bool isCommand(std::uint8_t b) { return UnitExpectation::isUnitCommand(b, 0xC9); }

// One step: "p" plan (command, arguments), "s" send, "r" receive; then what is expected of
// the next byte `probe`.
struct Step {
    char kind;
    QByteArray bytes;
};

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)

class UnitExpectationTest : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data()
    {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<int>("probe");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<bool>("certain");
        using V = UnitExpectation::Verdict;
        const auto planWatch = Step{'p', hex("C9 F0 5A")};
        QTest::newRow("a command with arguments needs a plan") << std::vector<Step>{} << 0x5A << int(V::NotPlanned) << true;
        QTest::newRow("a planned command goes out") << std::vector<Step>{{'p', hex("5A 0C")}} << 0x5A << int(V::Allowed) << true;
        QTest::newRow("a command without arguments") << std::vector<Step>{} << 0xD1 << int(V::Allowed) << true;
        // Answer late: the unit may not have taken C9; F0 would start a stream there.
        QTest::newRow("command byte argument, answer late")
            << std::vector<Step>{planWatch, {'s', hex("C9")}} << 0xF0 << int(V::Uncertain) << false;
        QTest::newRow("command byte argument, answer came")
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("36")}} << 0xF0 << int(V::Allowed) << true;
        QTest::newRow("only the planned argument")
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("36")}} << 0x30 << int(V::NotPlanned) << true;
        QTest::newRow("after an argument the unit takes the next whatever it is")
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("F0")}} << 0x5A
            << int(V::Allowed) << true;
        // Uncertain, but the address byte is no command: a unit that never heard C9 ignores it.
        QTest::newRow("ordinary argument while uncertain")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9")}} << 0x12 << int(V::Allowed) << false;
        // All arguments out: the unit has them or ignored them; a stop is safe.
        QTest::newRow("at rest after the last argument")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9 12 34")}} << 0x30 << int(V::Allowed) << true;
        // The answer to the command comes after its first argument went out: still told.
        QTest::newRow("late answer matched against what was sent")
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("F0")}, {'r', hex("36")}} << 0xF0
            << int(V::Allowed) << true;
        // A test code the unit may refuse: its value is certain only after the code's echo.
        QTest::newRow("test code unanswered, value a command byte")
            << std::vector<Step>{{'p', hex("0A 1E FF")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}} << 0xFF
            << int(V::Uncertain) << false;
        QTest::newRow("test code answered, value a command byte")
            << std::vector<Step>{{'p', hex("0A 1E FF")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}, {'r', hex("1E")}}
            << 0xFF << int(V::Allowed) << true;
        QTest::newRow("test code unanswered, ordinary value")
            << std::vector<Step>{{'p', hex("0A 1E 01")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}} << 0x01
            << int(V::Allowed) << false;
        // A wake-up's id is no command, whatever its value.
        QTest::newRow("wake-up id equal to a command")
            << std::vector<Step>{{'s', hex("FF FF")}} << 0x5A << int(V::Allowed) << true;
        // An address byte FF is an argument, not the start of a wake-up.
        QTest::newRow("address FF FF then the low byte")
            << std::vector<Step>{{'p', hex("C9 FF 5A")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("FF")}} << 0x5A
            << int(V::Allowed) << true;
    }
    void verdicts()
    {
        QFETCH(std::vector<Step>, steps);
        QFETCH(int, probe);
        QFETCH(int, verdict);
        QFETCH(bool, certain);
        UnitExpectation e(&isCommand);
        for (const Step &s : steps) {
            if (s.kind == 'p')
                e.plan(std::uint8_t(s.bytes[0]), std::vector<std::uint8_t>(s.bytes.begin() + 1, s.bytes.end()));
            else if (s.kind == 'r')
                e.received(s.bytes);
            else
                for (char b : s.bytes) {
                    QCOMPARE(int(e.judge(std::uint8_t(b))), int(UnitExpectation::Verdict::Allowed));
                    e.sent(std::uint8_t(b));
                }
        }
        QCOMPARE(int(e.judge(std::uint8_t(probe))), verdict);
        QCOMPARE(e.certain(), certain);
    }

    // What the unit waits for, and the answer awaited, along a register request and a stream.
    void waitsAlongAChain()
    {
        UnitExpectation e(&isCommand);
        using W = UnitExpectation::Waits;
        e.plan(0x5A, {0x0C});
        e.sent(0x5A);
        QCOMPARE(e.waits(), W::Argument);
        QCOMPARE(e.awaitedAnswer(), std::optional<std::uint8_t>(0xA5));
        QCOMPARE(e.nextArgument(), std::optional<std::uint8_t>(0x0C));
        e.received(hex("A5"));
        QVERIFY(!e.awaitedAnswer());
        e.sent(0x0C);
        QCOMPARE(e.waits(), W::Nothing);
        QCOMPARE(e.awaitedAnswer(), std::optional<std::uint8_t>(0x0C));
        e.received(hex("0C"));
        e.sent(0xF0);
        QCOMPARE(e.waits(), W::Stream);
        e.sent(0x30);
        QCOMPARE(e.waits(), W::Nothing);
        QCOMPARE(e.awaitedAnswer(), std::optional<std::uint8_t>(0xCF));
        e.plan(0x5A, {0x0C});
        e.sent(0x5A);
        e.reset(); // an ignition cycle
        QCOMPARE(e.waits(), W::Nothing);
        QCOMPARE(int(e.judge(0x5A)), int(UnitExpectation::Verdict::NotPlanned));
    }
};

QTEST_MAIN(UnitExpectationTest)
#include "tst_unit_expectation.moc"
