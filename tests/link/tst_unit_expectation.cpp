#include "link/UnitExpectation.h"
#include "platform/VirtualClock.h"

#include <QTest>

// What the unit may wait for after each byte sent and answer received, and which byte may
// go out next: a table of exchanges, each a script of steps.

namespace {

bool isCommand(std::uint8_t b) { return UnitExpectation::isUnitCommand(b, 0xC9); }
// The unit may refuse test code 0x90 and register 0x7F; the probe found it takes every other.
bool refusable(std::uint8_t command, std::uint8_t code)
{
    return (command == 0x0A && code == 0x90) || (command == 0x5A && code == 0x7F);
}

// One step: "p" plan (command, arguments), "s" send, "r" receive, "h" send the second byte
// while the device holds as many bytes as the first says, "w" time passing (the bytes a
// number of milliseconds); then what is expected of the next byte `probe`.
struct Step {
    char kind;
    QByteArray bytes;
};

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)

namespace {

bool play(UnitExpectation &e, const std::vector<Step> &steps)
{
    VirtualClock clock;
    for (const Step &s : steps) {
        if (s.kind == 'w') {
            clock.advance(s.bytes.toInt());
        } else if (s.kind == 'p') {
            e.plan(std::uint8_t(s.bytes[0]), std::vector<std::uint8_t>(s.bytes.begin() + 1, s.bytes.end()));
        } else if (s.kind == 'r') {
            e.received(s.bytes);
        } else if (s.kind == 'h') {
            if (e.judge(std::uint8_t(s.bytes[1])) != UnitExpectation::Verdict::Allowed)
                return false;
            e.sent(std::uint8_t(s.bytes[1]), s.bytes[0]);
        } else {
            for (char b : s.bytes) {
                if (e.judge(std::uint8_t(b)) != UnitExpectation::Verdict::Allowed)
                    return false;
                e.sent(std::uint8_t(b));
            }
        }
    }
    return true;
}

} // namespace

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
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("F0")}, {'r', hex("F0")}}
            << 0x5A << int(V::Allowed) << true;
        // The high byte's echo missing: the unit may still wait for that same byte.
        QTest::newRow("argument's echo missing, next one a command byte")
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("F0")}} << 0x5A
            << int(V::Uncertain) << false;
        QTest::newRow("memory read's high byte lost on its way")
            << std::vector<Step>{{'p', hex("C9 30 01")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("30")}} << 0x01
            << int(V::Uncertain) << false;
        // Uncertain, but the address byte is no command: a unit that never heard C9 ignores it.
        QTest::newRow("ordinary argument while uncertain")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9")}} << 0x12 << int(V::Allowed) << false;
        // All arguments out: the unit has them or ignored them; a stop is safe.
        // The low byte only after the high byte's echo: the unit may have taken neither or one.
        // A 0x30 address byte after an unanswered command: its 0xCF may be a stop's answer from
        // a unit at rest, as well as the next byte's wait.
        QTest::newRow("address byte 0x30 answered as a stop")
            << std::vector<Step>{{'p', hex("C9 30 F0")}, {'s', hex("C9 30")}, {'r', hex("CF")}} << 0xF0
            << int(V::Uncertain) << false;
        QTest::newRow("second address byte while uncertain")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9 12")}} << 0x34 << int(V::Uncertain) << false;
        QTest::newRow("at rest after the last argument's echo")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("12")},
                                 {'r', hex("12")}, {'s', hex("34")}, {'r', hex("34")}}
            << 0x30 << int(V::Allowed) << true;
        // The last argument's echo missing: the same byte again is safe (a unit that took it
        // ignores it), a stop is not (a unit that lost it would take the stop for it).
        QTest::newRow("last register's echo missing, the register again")
            << std::vector<Step>{{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("A5")}, {'s', hex("0C")}} << 0x0C
            << int(V::Allowed) << false;
        QTest::newRow("last register's echo missing, a stop")
            << std::vector<Step>{{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("A5")}, {'s', hex("0C")}} << 0x30
            << int(V::NotPlanned) << false;
        QTest::newRow("last register's echo missing, a command byte again")
            << std::vector<Step>{{'p', hex("5A 0A")}, {'s', hex("5A")}, {'r', hex("A5")}, {'s', hex("0A")}} << 0x0A
            << int(V::Uncertain) << false;
        // An answer stands only as the first byte after the write: a stray byte there first
        // leaves the command unanswered, whatever follows.
        QTest::newRow("stray byte where the answer stands")
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("F0")}, {'r', hex("36")}} << 0xF0
            << int(V::Uncertain) << false;
        // A byte the device held before the write is no answer to it; the one after it is.
        QTest::newRow("stale byte equal to the answer")
            << std::vector<Step>{planWatch, {'h', hex("01 C9")}, {'r', hex("36")}} << 0xF0 << int(V::Uncertain)
            << false;
        QTest::newRow("stale byte equal to the answer, then the answer")
            << std::vector<Step>{planWatch, {'h', hex("01 C9")}, {'r', hex("36 36")}} << 0xF0 << int(V::Allowed)
            << true;
        // The answer before, repeated (a doubled answer), comes ahead of the echo.
        QTest::newRow("repeated answer ahead of the echo")
            << std::vector<Step>{planWatch, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("F0")}, {'r', hex("36 F0")}}
            << 0x5A << int(V::Allowed) << true;
        // A repeat of the last answer is excused only up to the next place an answer stands: after
        // another byte stood there, the stop's old answer does not make way for an echo.
        QTest::newRow("an old answer again after another byte")
            << std::vector<Step>{{'s', hex("30")}, {'r', hex("CF")}, {'p', hex("0A 01 5A")}, {'s', hex("0A")},
                                 {'r', hex("FF")}, {'s', hex("01")}, {'r', hex("CF 01")}}
            << 0x5A << int(V::Uncertain) << false;
        // A doubled answer comes right behind the first: seconds later the same byte is another.
        QTest::newRow("an old answer again seconds later")
            << std::vector<Step>{{'s', hex("30")}, {'r', hex("CF")}, {'w', "3000"}, {'p', hex("0A 01 5A")},
                                 {'s', hex("0A")}, {'r', hex("CF F5")}}
            << 0x01 << int(V::Allowed) << false;
        // The command's answer comes after its first argument went out: told what the unit took.
        QTest::newRow("late answer matched against what was sent")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9 12")}, {'r', hex("36 12")}} << 0x34
            << int(V::Allowed) << true;
        // A test code the unit may refuse: its value is certain only after the code's echo.
        QTest::newRow("test code unanswered, value a command byte")
            << std::vector<Step>{{'p', hex("0A 1E FF")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}} << 0xFF
            << int(V::Uncertain) << false;
        QTest::newRow("test code answered, value a command byte")
            << std::vector<Step>{{'p', hex("0A 1E FF")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}, {'r', hex("1E")}}
            << 0xFF << int(V::Allowed) << true;
        // The code lost on its way: the unit would take the value for the code.
        QTest::newRow("test code unanswered, ordinary value")
            << std::vector<Step>{{'p', hex("0A 1E 01")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}} << 0x01
            << int(V::Uncertain) << false;
        // Another answer to a code the unit may refuse is its refusal or its echo garbled on the
        // line: the unit rests or waits for the value, so a stop there would be taken for a value.
        QTest::newRow("refusable code refused or its echo garbled")
            << std::vector<Step>{{'p', hex("0A 90 05")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("90")}, {'r', hex("00")}}
            << 0x30 << int(V::NotPlanned) << false;
        QTest::newRow("refusable code refused or its echo garbled: the value")
            << std::vector<Step>{{'p', hex("0A 90 05")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("90")}, {'r', hex("00")}}
            << 0x05 << int(V::Allowed) << false;
        // A register is the request's last byte: refused or taken, the unit waits for nothing.
        QTest::newRow("refusable register refused")
            << std::vector<Step>{{'p', hex("5A 7F")}, {'s', hex("5A")}, {'r', hex("A5")}, {'s', hex("7F")}, {'r', hex("00")}}
            << 0x30 << int(V::Allowed) << true;
        QTest::newRow("refusable code unanswered")
            << std::vector<Step>{{'p', hex("0A 90 05")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("90")}} << 0x05
            << int(V::Uncertain) << false;
        // A code the probe found taken is never refused: another answer says nothing.
        QTest::newRow("code the unit takes, another answer")
            << std::vector<Step>{{'p', hex("0A 1E 01")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}, {'r', hex("00")}}
            << 0x01 << int(V::Uncertain) << false;
        // The probe's 0x30 after the code: a unit may take it for the value or for a stop.
        QTest::newRow("probe value taken for a stop")
            << std::vector<Step>{{'p', hex("0A 1E 30")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}, {'r', hex("1E")},
                                 {'s', hex("30")}, {'r', hex("CF")}}
            << 0xD0 << int(V::Allowed) << true;
        // A wake-up's id is no command, whatever its value.
        QTest::newRow("wake-up id equal to a command")
            << std::vector<Step>{{'s', hex("FF FF")}} << 0x5A << int(V::Allowed) << true;
        // An address byte FF is an argument, not the start of a wake-up.
        QTest::newRow("address FF FF then the low byte")
            << std::vector<Step>{{'p', hex("C9 FF 5A")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("FF")}, {'r', hex("FF")}}
            << 0x5A << int(V::Allowed) << true;
    }
    void verdicts()
    {
        QFETCH(std::vector<Step>, steps);
        QFETCH(int, probe);
        QFETCH(int, verdict);
        QFETCH(bool, certain);
        UnitExpectation e(&isCommand);
        e.setCodeRefusable(&refusable);
        QVERIFY(play(e, steps));
        QCOMPARE(int(e.judge(std::uint8_t(probe))), verdict);
        QCOMPARE(e.certain(), certain);
    }

    // How an end goes on from there, some time after the last byte: wait for its answer, send
    // a planned argument, stop, or stuck (nothing goes out; the user is asked for an ignition cycle).
    void endSteps_data()
    {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<int>("sinceMs");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("byte");
        using K = UnitExpectation::EndStep::Kind;
        const std::vector<Step> codeLost{{'p', hex("0A 1E 01")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")}};
        QTest::newRow("test code's echo awaited") << codeLost << 100 << int(K::Wait) << 0;
        QTest::newRow("test code lost on its way") << codeLost << 2100 << int(K::Stuck) << 0;
        QTest::newRow("memory read's high byte lost on its way")
            << std::vector<Step>{{'p', hex("C9 30 01")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("30")}} << 2100
            << int(K::Stuck) << 0;
        QTest::newRow("every answer came")
            << std::vector<Step>{{'p', hex("0A 1E 01")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("1E")},
                                 {'r', hex("1E")}, {'s', hex("01")}, {'r', hex("01")}}
            << 0 << int(K::Stop) << 0;
        // Refused, or taken with its echo garbled: the value, which a resting unit ignores.
        QTest::newRow("code refused or its echo garbled")
            << std::vector<Step>{{'p', hex("0A 90 05")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("90")}, {'r', hex("00")}}
            << 0 << int(K::Send) << 0x05;
        QTest::newRow("value next") << std::vector<Step>{{'p', hex("0A 1E 01")}, {'s', hex("0A")}, {'r', hex("F5")},
                                                         {'s', hex("1E")}, {'r', hex("1E")}}
                                    << 0 << int(K::Send) << 0x01;
        QTest::newRow("register's echo missing: the register again")
            << std::vector<Step>{{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("A5")}, {'s', hex("0C")}} << 700
            << int(K::Send) << 0x0C;
        QTest::newRow("command's answer missing, ordinary address byte")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9")}} << 700 << int(K::Send) << 0x12;
        QTest::newRow("command's answer missing, address byte a command")
            << std::vector<Step>{{'p', hex("C9 F0 34")}, {'s', hex("C9")}} << 2100 << int(K::Stuck) << 0;
        // The same address byte twice: a unit waiting for either takes it as the user's own.
        QTest::newRow("high byte's echo missing, low byte the same")
            << std::vector<Step>{{'p', hex("C9 12 12")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("12")}} << 700
            << int(K::Send) << 0x12;
        // Its two echoes then: the first byte's late echo and the second's, or the second's
        // doubled after the first was lost. The unit may still wait for the low byte. Where the
        // byte is planned once, the unit rests either way.
        QTest::newRow("address byte sent again, one echo")
            << std::vector<Step>{{'p', hex("C9 12 34")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("12")},
                                 {'r', hex("12")}, {'s', hex("34")}, {'s', hex("34")}, {'r', hex("34")}}
            << 0 << int(K::Stop) << 0;
        QTest::newRow("address byte sent again, two echoes")
            << std::vector<Step>{{'p', hex("C9 12 12")}, {'s', hex("C9")}, {'r', hex("36")}, {'s', hex("12")},
                                 {'s', hex("12")}, {'r', hex("12 12")}}
            << 0 << int(K::Send) << 0x12;
        // The same where the command's echo was lost too: the first echo stands past a missing
        // one, and the unit may still wait for the value.
        QTest::newRow("test code sent again after a lost command echo, two echoes")
            << std::vector<Step>{{'p', hex("0A 09 09")}, {'s', hex("0A")}, {'s', hex("09")}, {'s', hex("09")},
                                 {'r', hex("09 09")}}
            << 0 << int(K::Send) << 0x09;
    }
    void endSteps()
    {
        QFETCH(std::vector<Step>, steps);
        QFETCH(int, sinceMs);
        QFETCH(int, kind);
        QFETCH(int, byte);
        UnitExpectation e(&isCommand);
        e.setCodeRefusable(&refusable);
        QVERIFY(play(e, steps));
        const auto step = e.nextEndStep(sinceMs);
        QCOMPARE(int(step.kind), kind);
        if (step.kind == UnitExpectation::EndStep::Kind::Send)
            QCOMPARE(int(step.byte), byte);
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
        // Until its echo the unit may still wait for the register (lost on its way).
        QCOMPARE(e.waits(), W::Argument);
        QCOMPARE(e.awaitedAnswer(), std::optional<std::uint8_t>(0x0C));
        e.received(hex("0C"));
        QCOMPARE(e.waits(), W::Nothing);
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

    // Where an answer stands, the one rule the chains' handlers read through answerInBlock():
    // the first byte after the write, a repeat of the answer before skipped; the last block of
    // the script is the block in hand.
    void answerInBlock_data()
    {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<int>("answer"); // -1: none in the block in hand
        const auto test = Step{'p', hex("0A 82 40")};
        QTest::newRow("the echo where it stands") << std::vector<Step>{{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("A5")}} << 0xA5;
        QTest::newRow("another byte first is the answer")
            << std::vector<Step>{{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("00 A5")}} << 0x00;
        QTest::newRow("bytes held before the write are no answer")
            << std::vector<Step>{{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("A5")}, {'h', hex("01 0C")}, {'r', hex("A5")}}
            << -1;
        QTest::newRow("the code's echo") << std::vector<Step>{test, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("82")}, {'r', hex("82")}}
                                         << 0x82;
        QTest::newRow("a doubled code echo is no answer to the value")
            << std::vector<Step>{test, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("82")}, {'r', hex("82")}, {'s', hex("40")}, {'r', hex("82")}}
            << -1;
        QTest::newRow("the value after a doubled code echo")
            << std::vector<Step>{test, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("82")}, {'r', hex("82")}, {'s', hex("40")}, {'r', hex("82 40")}}
            << 0x40;
        QTest::newRow("a value equal to the code")
            << std::vector<Step>{{'p', hex("0A 82 82")}, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("82")}, {'r', hex("82")}, {'s', hex("82")}, {'r', hex("82")}}
            << 0x82;
        const std::vector<Step> testRan{test, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("82")}, {'r', hex("82")}, {'s', hex("40")}, {'r', hex("40")}};
        auto then = [&testRan](std::vector<Step> more) {
            std::vector<Step> all = testRan;
            all.insert(all.end(), more.begin(), more.end());
            return all;
        };
        // Two answers back, a repeat reads the same as the unit's other answer (a refusal that
        // happens to equal it): it is taken as the answer, so that a refusal is never waited on
        // and the chain ends with its stop, rather than the link giving up on a unit it knows.
        QTest::newRow("a byte two answers back is an answer") << then({{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("82")}}) << 0x82;
        QTest::newRow("the first of two answers counts") << then({{'p', hex("5A 0C")}, {'s', hex("5A")}, {'r', hex("82 A5")}}) << 0x82;
        QTest::newRow("a refusal equal to an answer three bytes before")
            << std::vector<Step>{{'p', hex("5A 00")}, {'s', hex("5A")}, {'r', hex("A5")}, {'s', hex("00")}, {'r', hex("00")},
                                 {'s', hex("30")}, {'r', hex("CF")}, {'p', hex("5A 7F")}, {'s', hex("5A")}, {'r', hex("A5")},
                                 {'s', hex("7F")}, {'r', hex("00")}}
            << 0x00;
        QTest::newRow("a repeated answer of 0x0A") << std::vector<Step>{test, {'s', hex("0A")}, {'r', hex("F5")}, {'s', hex("82")}, {'r', hex("F5")}}
                                                   << -1;
        QTest::newRow("an answer in an earlier block") << std::vector<Step>{{'s', hex("D0")}, {'r', hex("2F")}, {'r', hex("11")}} << -1;
        QTest::newRow("a command's answer after stale bytes") << std::vector<Step>{{'s', hex("D1")}, {'r', hex("11 2E")}} << 0x2E;
        QTest::newRow("a wake-up's answer") << std::vector<Step>{{'s', hex("FF FF EF")}, {'r', hex("10")}} << 0x10;
    }
    void answerInBlock()
    {
        QFETCH(std::vector<Step>, steps);
        QFETCH(int, answer);
        UnitExpectation e(&isCommand);
        e.setCodeRefusable(&refusable);
        QVERIFY(play(e, steps));
        QCOMPARE(e.answerInBlock(), answer < 0 ? std::nullopt : std::optional<std::uint8_t>(std::uint8_t(answer)));
    }
};

QTEST_MAIN(UnitExpectationTest)
#include "tst_unit_expectation.moc"
