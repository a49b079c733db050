#pragma once
#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What the unit on the line may be waiting for, known from every byte the program has
// sent and every block it has received: nothing, a stream's stop, or the next argument of
// a command. Whether the unit waits for an argument is certain once the command's answer
// has come; it is unknown while that answer is late or lost (the command may never have
// reached the unit, or a test code may have been refused).
//
// A unit that waits for an argument takes the next byte as it, whatever its value. So
// where an argument may be awaited, only the user's own planned argument may go out, and
// only when the unit is certainly waiting for it or the byte is no command (a unit that
// never heard the command then ignores it).
class UnitExpectation {
public:
    enum class Waits { Nothing, Stream, Argument };
    enum class Verdict {
        Allowed,
        NotPlanned,  // a command that takes arguments nobody planned, or a byte other than the planned argument
        Uncertain,   // the planned argument is a command byte and the unit may not be waiting for it
    };

    // `isCommand` tells whether a unit at rest takes a byte for a command.
    explicit UnitExpectation(std::function<bool(std::uint8_t)> isCommand);

    // Whether a unit at rest takes `byte` for a command (0xFF begins a wake-up). 0x30 is left
    // out: as a command it only stops the unit.
    static bool isUnitCommand(std::uint8_t byte, std::uint8_t memoryRead);
    // How many arguments a command takes; 0 for the others. `memoryRead` is the memory-read command byte.
    static int argumentCount(std::uint8_t command, std::uint8_t memoryRead);
    void setMemoryReadCommand(std::uint8_t command) { memoryRead_ = command; }

    // The arguments that will follow `command`, the user's own (a register, an address, a test's code and value).
    void plan(std::uint8_t command, std::vector<std::uint8_t> arguments);
    Verdict judge(std::uint8_t byte) const;
    void sent(std::uint8_t byte);
    void received(const QByteArray &block);
    // The unit was reset (an ignition cycle) or the line closed with nobody awake.
    void reset();

    // How long an ending exchange waits for the answer to its last byte before it goes on
    // without it, and how long where going on needs a byte only that answer makes safe.
    static constexpr int kEndAnswerWaitMs = 600;
    static constexpr int kUncertainAnswerWaitMs = 2000;
    // The next step of ending the exchange under way, `sinceLastByteMs` after the last byte
    // went out: wait (at most `waitMs`) for its answer, send the next planned argument, stop
    // (nothing of ours is awaited), or stuck (only a byte the unit may take for a command
    // would complete it: nothing may go out).
    struct EndStep {
        enum class Kind { Wait, Send, Stop, Stuck } kind;
        int waitMs = 0;
        std::uint8_t byte = 0;
    };
    EndStep nextEndStep(std::int64_t sinceLastByteMs) const;

    Waits waits() const;
    bool certain() const { return !exchange_ || exchange_->certain(); }
    // The answer to the last byte sent, while it has not come.
    std::optional<std::uint8_t> awaitedAnswer() const { return awaited_; }
    // The argument the unit waits for next, when one may be awaited.
    std::optional<std::uint8_t> nextArgument() const;
    std::uint8_t command() const { return exchange_ ? exchange_->command : 0; }

private:
    struct Exchange {
        std::uint8_t command = 0;
        std::vector<std::uint8_t> arguments;
        std::size_t sent = 0;    // arguments written so far
        bool commandAnswered = false; // the unit took the command
        bool codeSent = false;        // a code the unit may refuse went out
        bool codeAnswered = false;    // and the unit took it
        bool certain() const { return commandAnswered && (!codeSent || codeAnswered); }
    };
    // A code the unit may refuse: the first argument of the adjustable-register command.
    bool refusable(const Exchange &e, std::size_t index) const { return e.command == 0x0A && index == 0; }

    std::function<bool(std::uint8_t)> isCommand_;
    std::uint8_t memoryRead_ = 0xC9;
    std::optional<std::vector<std::uint8_t>> planned_;
    std::uint8_t plannedCommand_ = 0;
    std::optional<Exchange> exchange_;
    std::optional<std::uint8_t> awaited_;
    bool streaming_ = false;
    int wakeUpRun_ = 0; // 0xFF bytes in a row at rest: after two, the next byte is a unit id
};
