#include "link/UnitExpectation.h"

#include "platform/ElapsedClock.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {
// A request may send an argument again whose answer is missing, where that is safe wherever
// the unit may be (the byte was lost on its way); beyond this many argument bytes over the
// plan, nothing more goes out.
constexpr std::size_t kSpareArguments = 1;
} // namespace

UnitExpectation::UnitExpectation(std::function<bool(std::uint8_t)> isCommand) : isCommand_(std::move(isCommand)) {}

bool UnitExpectation::isUnitCommand(std::uint8_t byte, std::uint8_t memoryRead)
{
    for (std::uint8_t command : {0xF0, 0xD0, 0xD1, 0xC1, 0x5A, 0x0A, 0x9F, 0xFF})
        if (byte == command)
            return true;
    return byte == memoryRead;
}

int UnitExpectation::argumentCount(std::uint8_t command, std::uint8_t memoryRead)
{
    if (command == 0x5A)
        return 1; // a register
    if (command == 0x0A)
        return 2; // an adjustable register or a test's code, then its value
    if (command == memoryRead)
        return 2; // an address, high byte then low byte
    return 0;
}

void UnitExpectation::plan(std::uint8_t command, std::vector<std::uint8_t> arguments)
{
    plannedCommand_ = command;
    planned_ = std::move(arguments);
}

bool UnitExpectation::takes(const Slot &slot, std::uint8_t answer) const
{
    return answer == slot.expected || (slot.stopAnswerTakes && answer == 0xCF);
}

UnitExpectation::Places UnitExpectation::step(Places from, const Slot &slot, bool first) const
{
    const Exchange &e = *exchange_;
    const std::size_t count = e.arguments.size();
    const auto after = [count](std::size_t j) { return j + 1 < count ? waitingFor(j + 1) : kRest; };
    if (first) {
        // The command: taken (then its answer, or the answer lost) or lost on its way.
        if (slot.answer && takes(slot, *slot.answer))
            return waitingFor(0);
        return waitingFor(0) | kRest;
    }
    Places all = 0;      // every place the unit may be in now, whatever came back
    Places answered = 0; // where a unit that answered as it did is
    bool refusal = false;
    const std::uint8_t b = slot.byte;
    const bool stopAnswer = slot.answer && slot.stopAnswerTakes && *slot.answer == 0xCF;
    if (from & kRest) {
        // An argument byte is no command: a unit at rest ignores it, or answers a 0x30 as a stop.
        all |= kRest;
        if (stopAnswer)
            answered |= kRest;
    }
    for (std::size_t j = 0; j < count; ++j) {
        if (!(from & waitingFor(j)))
            continue;
        all |= waitingFor(j) | after(j); // lost on its way, or taken
        answered |= after(j);
        if (j == 0 && codeRefusable_ && codeRefusable_(e.command, b)) {
            all |= kRest;
            refusal = true;
        }
    }
    if (!slot.answer)
        return all; // no answer where it stands (yet): either way
    if (takes(slot, *slot.answer))
        return answered ? answered : all;
    // Another byte where the answer stands: where the unit may refuse this code, a refusal or
    // the unit's answer garbled on the line (it took the code and waits for what follows);
    // anything else says nothing of where the unit is.
    return refusal ? (answered | kRest) : all;
}

UnitExpectation::Places UnitExpectation::places() const
{
    if (!exchange_)
        return kRest;
    Places at = kRest;
    for (std::size_t i = 0; i < exchange_->bytes.size(); ++i)
        at = step(at, exchange_->bytes[i], i == 0);
    return at;
}

bool UnitExpectation::safe(std::uint8_t byte, Places where) const
{
    const Exchange &e = *exchange_;
    if (e.bytes.size() - 1 >= e.arguments.size() + kSpareArguments)
        return false;
    bool waits = false;
    for (std::size_t j = 0; j < e.arguments.size(); ++j) {
        if (!(where & waitingFor(j)))
            continue;
        waits = true;
        if (e.arguments[j] != byte)
            return false;
    }
    // Where the unit may rest, the byte must be none it takes for a command.
    return waits && (!(where & kRest) || !isCommand_(byte));
}

std::optional<std::uint8_t> UnitExpectation::safeByte(Places where) const
{
    const Exchange &e = *exchange_;
    for (std::size_t j = 0; j < e.arguments.size(); ++j)
        if (where & waitingFor(j))
            return safe(e.arguments[j], where) ? std::optional<std::uint8_t>(e.arguments[j]) : std::nullopt;
    return std::nullopt;
}

UnitExpectation::Verdict UnitExpectation::judge(std::uint8_t byte) const
{
    if (exchange_) {
        const Places where = places();
        if (safe(byte, where))
            return Verdict::Allowed;
        for (std::size_t j = 0; j < exchange_->arguments.size(); ++j)
            if ((where & waitingFor(j)) && exchange_->arguments[j] == byte)
                return Verdict::Uncertain;
        return Verdict::NotPlanned;
    }
    if (wakeUpRun_ >= 2)
        return Verdict::Allowed; // a unit id, whatever its value
    const auto count = std::size_t(argumentCount(byte, memoryRead_));
    if (count > 0 && !(planned_ && plannedCommand_ == byte && planned_->size() == count))
        return Verdict::NotPlanned;
    return Verdict::Allowed;
}

void UnitExpectation::sent(std::uint8_t byte, int heldBefore)
{
    heldBefore_ = std::max(heldBefore, 0);
    heard_.reset();
    if (exchange_) {
        // An argument is answered by itself.
        Slot slot;
        slot.byte = byte;
        slot.expected = byte;
        slot.stopAnswerTakes = byte == 0x30;
        exchange_->bytes.push_back(slot);
        awaited_.reset();
        return;
    }
    if (byte == 0xFF) {
        ++wakeUpRun_;
        streaming_ = false; // a wake-up: the unit that answers it is at rest
        awaited_.reset();
        return;
    }
    if (std::exchange(wakeUpRun_, 0) >= 2) {
        awaited_ = std::uint8_t(255 - byte); // the id's answer
        return;
    }
    if (const int count = argumentCount(byte, memoryRead_); count > 0) {
        Exchange e;
        e.command = byte;
        e.arguments = planned_ ? *planned_ : std::vector<std::uint8_t>{};
        e.arguments.resize(std::size_t(count));
        Slot slot;
        slot.byte = byte;
        slot.expected = std::uint8_t(255 - byte);
        e.bytes.push_back(slot);
        exchange_ = std::move(e);
        planned_.reset();
        streaming_ = false;
        awaited_.reset();
        return;
    }
    switch (byte) {
    case 0x30:
        streaming_ = false;
        awaited_ = 0xCF;
        return;
    case 0xF0:
        streaming_ = true;
        awaited_.reset(); // frames follow
        return;
    default:
        awaited_ = isCommand_(byte) ? std::optional<std::uint8_t>(std::uint8_t(255 - byte)) : std::nullopt;
        return;
    }
}

void UnitExpectation::take(std::uint8_t byte, bool beforeLastWrite)
{
    std::vector<Slot> &bytes = exchange_->bytes;
    // A byte that came before the last write can only answer a byte sent before it.
    const std::size_t end = beforeLastWrite ? bytes.size() - 1 : bytes.size();
    std::size_t oldest = 0;
    while (oldest < end && bytes[oldest].resolved)
        ++oldest;
    if (oldest >= end)
        return;
    const auto resolve = [&](std::size_t k) {
        bytes[k].resolved = true;
        bytes[k].answer = byte;
        if (k + 1 == bytes.size())
            heard_ = byte; // the answer to the last byte sent stands here
    };
    // An argument sent again (its echo was missing) is answered as the first one: the first
    // may have been lost and this its echo, or the first one's echo came late. Where the byte
    // is planned for two arguments (a test's code equal to its value), the unit took the second
    // one for another argument in each case: which one it answers cannot be told, so the first
    // one's answer stays unknown.
    const auto answerOf = [&](std::size_t k) {
        const auto &planned = exchange_->arguments;
        const bool twoPlaces = k > 0 && std::count(planned.begin(), planned.end(), bytes[k].byte) > 1;
        bool sentAgain = false;
        for (std::size_t m = k + 1; twoPlaces && !sentAgain && m < end; ++m)
            sentAgain = !bytes[m].resolved && bytes[m].byte == bytes[k].byte && takes(bytes[m], byte);
        if (sentAgain)
            bytes[k].resolved = true;
        else
            resolve(k);
        noteTaken(byte);
    };
    if (takes(bytes[oldest], byte)) {
        answerOf(oldest);
        return;
    }
    // The answer before, repeated (a doubled answer). A byte equal to an older answer may as well
    // be this byte's other answer (a refusal): it is taken, never skipped and waited past.
    if (byte == lastTaken_ && ElapsedClock::nowMs() - lastTakenAtMs_ <= kRepeatWithinMs)
        return;
    // A later byte's answer: the answers before it are lost (an answer comes in order).
    for (std::size_t k = oldest + 1; k < end; ++k) {
        if (bytes[k].resolved || !takes(bytes[k], byte))
            continue;
        for (std::size_t m = oldest; m < k; ++m)
            bytes[m].resolved = true;
        answerOf(k);
        return;
    }
    // Another byte where the answer stands: the place where the last answer could come again
    // has passed too.
    resolve(oldest);
    lastTaken_.reset();
}

void UnitExpectation::noteTaken(std::uint8_t answer)
{
    lastTaken_ = answer;
    lastTakenAtMs_ = ElapsedClock::nowMs();
}

void UnitExpectation::received(const QByteArray &block)
{
    heard_.reset(); // an answer counts in the block that brought it
    for (const char c : block) {
        const auto byte = std::uint8_t(c);
        const bool before = heldBefore_ > 0;
        if (before)
            --heldBefore_;
        if (exchange_) {
            take(byte, before);
            continue;
        }
        if (awaited_ && !before && byte == *awaited_) {
            awaited_.reset();
            noteTaken(byte);
            heard_ = byte;
        }
    }
    if (exchange_ && places() == kRest)
        exchange_.reset(); // the unit waits for nothing of this request
}

void UnitExpectation::reset()
{
    planned_.reset();
    exchange_.reset();
    awaited_.reset();
    lastTaken_.reset();
    heard_.reset();
    heldBefore_ = 0;
    streaming_ = false;
    wakeUpRun_ = 0;
}

std::optional<std::uint8_t> UnitExpectation::awaitedAnswer() const
{
    if (exchange_) {
        const Slot &last = exchange_->bytes.back();
        return last.resolved ? std::nullopt : std::optional<std::uint8_t>(last.expected);
    }
    return awaited_;
}

UnitExpectation::EndStep UnitExpectation::nextEndStep(std::int64_t sinceLastByteMs) const
{
    using Kind = EndStep::Kind;
    const auto next = nextArgument();
    if (awaitedAnswer()) {
        // The answer may still come and tell where the unit is.
        const int bound = !exchange_ || next ? kEndAnswerWaitMs : kUncertainAnswerWaitMs;
        if (sinceLastByteMs < bound)
            return {Kind::Wait, int(bound - sinceLastByteMs)};
    }
    if (!exchange_)
        return {Kind::Stop};
    if (!next)
        return {Kind::Stuck};
    return {Kind::Send, 0, *next};
}

UnitExpectation::Waits UnitExpectation::waits() const
{
    if (exchange_)
        return Waits::Argument;
    return streaming_ ? Waits::Stream : Waits::Nothing;
}

bool UnitExpectation::certain() const { return !exchange_ || std::popcount(places()) == 1; }

std::optional<std::uint8_t> UnitExpectation::nextArgument() const
{
    if (!exchange_)
        return std::nullopt;
    return safeByte(places());
}
