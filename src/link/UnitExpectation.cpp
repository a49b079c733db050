#include "link/UnitExpectation.h"

#include <utility>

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

UnitExpectation::Verdict UnitExpectation::judge(std::uint8_t byte) const
{
    if (const auto next = nextArgument()) {
        if (byte != *next)
            return Verdict::NotPlanned;
        // Certain: the unit takes it as the argument it is. Uncertain: the unit may take it for a
        // command, unless it is none (then a unit that never heard the command ignores it).
        if (exchange_->certain() || !isCommand_(byte))
            return Verdict::Allowed;
        return Verdict::Uncertain;
    }
    if (wakeUpRun_ >= 2)
        return Verdict::Allowed; // a unit id, whatever its value
    const auto count = std::size_t(argumentCount(byte, memoryRead_));
    if (count > 0 && !(planned_ && plannedCommand_ == byte && planned_->size() == count))
        return Verdict::NotPlanned;
    return Verdict::Allowed;
}

void UnitExpectation::sent(std::uint8_t byte)
{
    if (exchange_ && exchange_->sent < exchange_->arguments.size()) {
        Exchange &e = *exchange_;
        if (refusable(e, e.sent))
            e.codeSent = true;
        ++e.sent;
        awaited_ = byte; // an argument is answered by itself
        // The last argument: a unit that took the command has all it waits for; one that did
        // not ignored the arguments (none of them went out as a command where that was unknown).
        if (e.sent == e.arguments.size())
            exchange_.reset();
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
        exchange_ = std::move(e);
        planned_.reset();
        streaming_ = false;
        awaited_ = std::uint8_t(255 - byte);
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

void UnitExpectation::received(const QByteArray &block)
{
    if (block.isEmpty())
        return;
    if (awaited_ && block.contains(char(*awaited_)))
        awaited_.reset();
    if (!exchange_)
        return;
    Exchange &e = *exchange_;
    // An answer that comes late still tells what the unit took: it answers what was sent.
    if (!e.commandAnswered && block.contains(char(255 - e.command)))
        e.commandAnswered = true;
    if (e.codeSent && !e.codeAnswered && block.contains(char(e.arguments.front())))
        e.codeAnswered = true;
}

void UnitExpectation::reset()
{
    planned_.reset();
    exchange_.reset();
    awaited_.reset();
    streaming_ = false;
    wakeUpRun_ = 0;
}

UnitExpectation::EndStep UnitExpectation::nextEndStep(std::int64_t sinceLastByteMs) const
{
    using Kind = EndStep::Kind;
    const auto next = nextArgument();
    const Verdict verdict = next ? judge(*next) : Verdict::Allowed;
    if (awaited_) {
        // The answer may still come and tell what the unit took.
        const int bound = verdict == Verdict::Uncertain ? kUncertainAnswerWaitMs : kEndAnswerWaitMs;
        if (sinceLastByteMs < bound)
            return {Kind::Wait, int(bound - sinceLastByteMs)};
    }
    if (!next)
        return {Kind::Stop};
    if (verdict != Verdict::Allowed)
        return {Kind::Stuck};
    return {Kind::Send, 0, *next};
}

UnitExpectation::Waits UnitExpectation::waits() const
{
    if (exchange_)
        return Waits::Argument;
    return streaming_ ? Waits::Stream : Waits::Nothing;
}

std::optional<std::uint8_t> UnitExpectation::nextArgument() const
{
    if (exchange_ && exchange_->sent < exchange_->arguments.size())
        return exchange_->arguments[exchange_->sent];
    return std::nullopt;
}
