// Ending an exchange with late and lost answers, in process and on a clock of its own, so
// that thousands of cases run a second. The program side plans a chain of requests (a
// register, an address, a test's code and value, commands without arguments; argument
// bytes often equal to command bytes), sends it as the chains do (each byte after the
// answer to the one before) and, at a moment the input chooses, ends it through the unit
// expectation's end steps. The unit is strict: waiting for an argument it takes the next
// byte as it, whatever it is; it may refuse a test's code the program does not know it
// takes; a byte of the program may be lost on its way to the unit; each of its answers
// comes late or never, as the input says; and the device may hold stale bytes equal to the
// awaited answer when a byte goes out.
// Beyond "no crash": the unit never takes an argument the program did not plan for that
// place, never takes for a command a byte the program sent as an argument, every end
// finishes within a bounded number of steps and of clock time, and an end where no byte
// was lost either way completes (it stops the unit rather than give up).
#include "FuzzSupport.h"

#include "link/UnitExpectation.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

bool isCommand(std::uint8_t b) { return UnitExpectation::isUnitCommand(b, 0xC9); }
// The registers and test codes the unit may refuse (the others the probe found it takes).
bool refusable(std::uint8_t command, std::uint8_t code) { return (command == 0x0A || command == 0x5A) && (code & 3) == 1; }

struct Answer {
    std::int64_t at;
    std::uint8_t byte;
};

// A unit that takes every byte as a real one does.
class StrictUnit {
public:
    explicit StrictUnit(fuzz::Reader &in) : in_(in) {}

    // `plan`: the arguments the program planned for this byte, when it is a command it sent.
    void take(std::uint8_t b, std::int64_t now, bool sentAsArgument, const std::vector<std::uint8_t> &plan)
    {
        if (waitingFor_ > 0) {
            // An argument, whatever its value: it must be the one planned for this place.
            const std::size_t index = planned_.size() - std::size_t(waitingFor_);
            if (index >= planned_.size() || planned_[index] != b)
                std::abort();
            --waitingFor_;
            // A register or test code may be refused: the unit answers something else and waits for nothing.
            if (index == 0 && refusable(command_, b) && (in_.byte() & 7) == 0) {
                waitingFor_ = 0;
                refused_ = true;
                answer(now, std::uint8_t(b ^ 0x55));
                return;
            }
            answer(now, b);
            return;
        }
        if (!isCommand(b) && b != 0x30)
            return; // no command of the unit: ignored
        // The program meant it as an argument; the unit takes it for a command. Only a stop
        // is harmless so: it ends nothing that runs.
        if (sentAsArgument && b != 0x30)
            std::abort();
        command_ = b;
        const int count = UnitExpectation::argumentCount(b, 0xC9);
        waitingFor_ = count;
        planned_ = plan;
        if (int(planned_.size()) != count)
            std::abort(); // a command went out without the arguments that must follow it
        answer(now, b == 0x30 ? std::uint8_t(0xCF) : std::uint8_t(255 - b));
    }
    // The answers due by `now`, in order.
    QByteArray due(std::int64_t now)
    {
        QByteArray out;
        while (!answers_.empty() && answers_.front().at <= now) {
            out += char(answers_.front().byte);
            answers_.pop_front();
        }
        return out;
    }
    std::int64_t nextAnswerAt() const { return answers_.empty() ? -1 : answers_.front().at; }
    bool waiting() const { return waitingFor_ > 0; }
    // True once an answer was lost.
    bool lostAnswer() const { return lostAnswer_; }
    // True once the unit refused a code.
    bool refusedACode() const { return refused_; }

private:
    void answer(std::int64_t now, std::uint8_t byte)
    {
        const std::uint8_t how = in_.byte();
        if ((how & 3) == 3) {
            lostAnswer_ = true;
            return;
        }
        const std::int64_t delay = (how & 3) == 2 ? 300 + (how >> 2) * 20 : 1; // up to 1.56 s late
        const std::int64_t at = std::max(now + delay, answers_.empty() ? 0 : answers_.back().at);
        answers_.push_back({at, byte});
    }

    fuzz::Reader &in_;
    std::deque<Answer> answers_;
    std::uint8_t command_ = 0;
    int waitingFor_ = 0;
    std::vector<std::uint8_t> planned_;
    bool lostAnswer_ = false;
    bool refused_ = false;
};

// One request of a chain: a command and its arguments.
struct Request {
    std::uint8_t command;
    std::vector<std::uint8_t> arguments;
};

std::uint8_t argumentByte(fuzz::Reader &in)
{
    // Often a command byte: those are the arguments that need care.
    static const std::uint8_t tricky[] = {0x30, 0xF0, 0x5A, 0x0A, 0xC9, 0xFF, 0xD1, 0xC1};
    const std::uint8_t b = in.byte();
    return (b & 1) ? tricky[(b >> 1) % std::size(tricky)] : std::uint8_t(b >> 1);
}

std::vector<Request> chain(fuzz::Reader &in)
{
    std::vector<Request> requests;
    const int count = 1 + in.byte() % 5;
    for (int i = 0; i < count; ++i) {
        switch (in.byte() % 5) {
        case 0: requests.push_back({0x5A, {argumentByte(in)}}); break;
        case 1: requests.push_back({0xC9, {argumentByte(in), argumentByte(in)}}); break;
        case 2: requests.push_back({0x0A, {argumentByte(in), argumentByte(in)}}); break;
        case 3: requests.push_back({0xD1, {}}); break;
        default: requests.push_back({0x30, {}}); break;
        }
    }
    return requests;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    fuzz::Reader in(data, size);
    UnitExpectation expect(&isCommand);
    expect.setCodeRefusable(&refusable);
    StrictUnit unit(in);
    bool lostOnItsWay = false;
    QByteArray stale; // bytes the device holds, ahead of every answer
    std::int64_t now = 0;
    std::int64_t lastByteAt = 0;
    // What the program sent, as the harness tells the unit: a planned command with its
    // arguments, or one of those arguments.
    std::vector<std::uint8_t> currentPlan;
    bool ending = false;
    const auto send = [&](std::uint8_t b, bool asArgument) {
        if (expect.judge(b) != UnitExpectation::Verdict::Allowed)
            std::abort(); // the harness only sends what the expectation allows
        const std::uint8_t how = in.byte();
        // Stale bytes equal to the answer this byte awaits wait in the device already (in the
        // chain, where every byte before had its answer: later they could be a late answer).
        if ((how & 0x30) == 0x30 && !ending)
            stale += QByteArray((how >> 6) + 1, char(asArgument ? b : std::uint8_t(255 - b)));
        expect.sent(b, int(stale.size()));
        if ((how & 15) == 0) {
            lostOnItsWay = true; // lost on its way to the unit
        } else {
            unit.take(b, now, asArgument, asArgument ? std::vector<std::uint8_t>{} : currentPlan);
        }
        lastByteAt = now;
    };
    const auto deliver = [&] {
        const QByteArray block = std::exchange(stale, QByteArray()) + unit.due(now);
        if (!block.isEmpty())
            expect.received(block);
    };

    // The chain as the chains send it, each byte after the answer to the one before; the
    // user ends it after `endAfter` bytes, or when an answer has been missing a while.
    const std::vector<Request> requests = chain(in);
    const int endAfter = in.byte() % 12;
    int sentCount = 0;
    for (const Request &r : requests) {
        if (ending)
            break;
        currentPlan = r.arguments;
        if (!r.arguments.empty())
            expect.plan(r.command, r.arguments);
        send(r.command, false);
        for (std::size_t k = 0; k <= r.arguments.size(); ++k) {
            if (++sentCount > endAfter) {
                ending = true;
                break;
            }
            // Wait for the answer (or give up after 2 s: the user presses STOP).
            const std::int64_t giveUp = now + 2000;
            while (expect.awaitedAnswer() && now < giveUp) {
                const std::int64_t next = unit.nextAnswerAt();
                now = next < 0 ? giveUp : std::min(giveUp, std::max(now, next));
                deliver();
            }
            if (expect.awaitedAnswer()) {
                ending = true;
                break;
            }
            // Another answer than the echo (a refused code): the chain ends there.
            if (k < r.arguments.size() && (expect.waits() != UnitExpectation::Waits::Argument
                                           || expect.judge(r.arguments[k]) != UnitExpectation::Verdict::Allowed)) {
                ending = true;
                break;
            }
            if (k < r.arguments.size())
                send(r.arguments[k], true);
        }
    }

    // The end: only the expectation's steps, on the harness's clock.
    ending = true;
    using Kind = UnitExpectation::EndStep::Kind;
    const std::int64_t endStart = now;
    bool sentAgainForTwoPlaces = false;
    for (int steps = 0;; ++steps) {
        if (steps > 64 || now - endStart > 20000)
            std::abort(); // an end without a bound
        deliver();
        const auto step = expect.nextEndStep(now - lastByteAt);
        if (step.kind == Kind::Wait) {
            if (step.leftMs <= 0)
                std::abort();
            const std::int64_t until = now + step.leftMs;
            const std::int64_t next = unit.nextAnswerAt();
            now = (next >= 0 && next < until) ? std::max(now, next) : until;
            continue;
        }
        if (step.kind == Kind::Send) {
            // A byte planned for two places (a code equal to its value) sent again: its echoes
            // read the same whether the first one was late or lost with the second one doubled.
            if (std::count(currentPlan.begin(), currentPlan.end(), step.byte) > 1)
                sentAgainForTwoPlaces = true;
            send(step.byte, true);
            continue;
        }
        if (step.kind == Kind::Stop) {
            // Nothing of ours may be awaited: the stop must reach a unit waiting for no argument.
            if (unit.waiting())
                std::abort();
            currentPlan.clear();
            send(0x30, false);
        }
        // Stuck: nothing more goes out (the user is asked for an ignition cycle). Where every
        // byte and every answer arrived, the program knows where the unit is: giving up there
        // asks for an ignition cycle nobody needs. A refusal is the exception: it reads like the
        // unit's echo garbled on the line, so the unit may as well wait for the value, and
        // where the value is a command byte nothing may follow.
        // So is a byte planned for two places sent again: the unit may still wait for the value.
        if (step.kind == Kind::Stuck && !lostOnItsWay && !unit.lostAnswer() && !unit.refusedACode()
            && !sentAgainForTwoPlaces)
            std::abort();
        break;
    }
    return 0;
}
