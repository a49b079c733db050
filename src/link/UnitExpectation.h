#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What the unit on the line may be waiting for, known from every byte the program has
// sent and every block it has received: nothing, a stream's stop, or an argument of a
// command. A byte can be lost on its way to the unit as well as on its way back, so after
// each byte of a request the unit may be in one of several places: at rest (the command
// never reached it, or it refused a test's code), waiting for the argument just sent
// (that argument was lost), or waiting for the next one. Each answer, taken only where it
// can stand (the first byte after the write), narrows them down.
//
// A unit that waits for an argument takes the next byte as it, whatever its value. So
// while an argument may be awaited, a byte goes out only where every place the unit may be
// in takes it as the user's own: the planned argument of each place where it waits, and no
// command where it may rest.
class UnitExpectation {
public:
    enum class Waits { Nothing, Stream, Argument };
    enum class Verdict {
        Allowed,
        NotPlanned, // a command that takes arguments nobody planned, or a byte no place the unit may be in waits for
        Uncertain,  // a planned argument that the unit may take for another argument or for a command
    };

    // `isCommand` tells whether a unit at rest takes a byte for a command.
    explicit UnitExpectation(std::function<bool(std::uint8_t)> isCommand);

    // Whether a unit at rest takes `byte` for a command (0xFF begins a wake-up). 0x30 is left
    // out: as a command it only stops the unit.
    static bool isUnitCommand(std::uint8_t byte, std::uint8_t memoryRead);
    // How many arguments a command takes; 0 for the others. `memoryRead` is the memory-read command byte.
    static int argumentCount(std::uint8_t command, std::uint8_t memoryRead);
    void setMemoryReadCommand(std::uint8_t command) { memoryRead_ = command; }
    // Whether the unit may refuse `code`, the first argument of `command` (a register or a test's
    // code): then it answers another byte and waits for nothing. Another byte may as well be the
    // unit's answer garbled on the line, so after it the unit rests or waits for what follows.
    // A code the unit is known to take is never refused: another answer to it says nothing of
    // where the unit is. Without this, none is refused.
    using Refusable = std::function<bool(std::uint8_t command, std::uint8_t code)>;
    void setCodeRefusable(Refusable refusable) { codeRefusable_ = std::move(refusable); }

    // The arguments that will follow `command`, the user's own (a register, an address, a test's code and value).
    void plan(std::uint8_t command, std::vector<std::uint8_t> arguments);
    // The arguments planned for `command`, while it has not gone out.
    std::optional<std::vector<std::uint8_t>> plannedFor(std::uint8_t command) const
    {
        return planned_ && plannedCommand_ == command ? planned_ : std::nullopt;
    }
    Verdict judge(std::uint8_t byte) const;
    // `heldBefore`: bytes received but not yet handed to received() when the byte went out;
    // they came before it and cannot be its answer.
    void sent(std::uint8_t byte, int heldBefore = 0);
    void received(const QByteArray &block);
    // The bytes held when the last byte went out were thrown away unread.
    void inputFlushed() { heldBefore_ = 0; }
    // The unit was reset (an ignition cycle) or the line closed with nobody awake.
    void reset();
    // The port closed or opened: the 0xFF bytes sent before begin no wake-up (the unit may not
    // have had them, or has forgotten them), so the next byte is no unit id.
    void lineChanged() { wakeUpRun_ = 0; }

    // How long an ending exchange waits for the answer to its last byte before it goes on
    // without it, and how long where going on needs a byte only that answer makes safe.
    static constexpr int kEndAnswerWaitMs = 600;
    static constexpr int kUncertainAnswerWaitMs = 2000;
    // The next step of ending the exchange under way, `sinceLastByteMs` after the last byte
    // went out: wait (at most `leftMs` more) for its answer, send a planned argument, stop
    // (nothing of ours is awaited), or stuck (no byte is safe wherever the unit may be:
    // nothing may go out).
    struct EndStep {
        enum class Kind { Wait, Send, Stop, Stuck } kind;
        int leftMs = 0;
        std::uint8_t byte = 0;
    };
    EndStep nextEndStep(std::int64_t sinceLastByteMs) const;

    Waits waits() const;
    // True when the program knows where the unit is.
    bool certain() const;
    // The answer to the last byte sent, while it has not come.
    std::optional<std::uint8_t> awaitedAnswer() const;
    // The answer to the last byte sent, as taken from the block in hand (see received()): the one
    // rule for where an answer stands, which the chains' handlers read too. Nothing when the
    // block held none (a repeat of the answer before, bytes that came before the write).
    std::optional<std::uint8_t> answerInBlock() const { return heard_; }
    // The link has heard a stream's stop answered (on a quiet line after it).
    void stopAnswered() { heard_ = 0xCF; }
    // The one byte that goes out safely next while an argument may be awaited, when there is one.
    std::optional<std::uint8_t> nextArgument() const;
    std::uint8_t command() const { return exchange_ ? exchange_->command : 0; }

private:
    // Where the unit may be: bit 0 at rest, bit 1 + j waiting for argument j.
    using Places = unsigned;
    static constexpr Places kRest = 1;
    static Places waitingFor(std::size_t j) { return 1u << (j + 1); }
    // One byte of a request as it went out, and what came back where its answer stands.
    struct Slot {
        std::uint8_t byte = 0;
        std::uint8_t expected = 0; // the answer a unit that took it sends
        bool stopAnswerTakes = false; // a 0x30 value: a unit that takes it for a stop answers 0xCF
        bool resolved = false;     // the place of its answer has passed
        std::optional<std::uint8_t> answer;
    };
    struct Exchange {
        std::uint8_t command = 0;
        std::vector<std::uint8_t> arguments;
        std::vector<Slot> bytes; // the command, then each argument byte sent
    };
    Places places() const;
    Places step(Places from, const Slot &slot, bool first) const;
    bool takes(const Slot &slot, std::uint8_t answer) const;
    void take(std::uint8_t byte, bool beforeLastWrite);
    void noteTaken(std::uint8_t answer);
    bool safe(std::uint8_t byte, Places where) const;
    std::optional<std::uint8_t> safeByte(Places where) const;
    void closeWhenAtRest();

    std::function<bool(std::uint8_t)> isCommand_;
    Refusable codeRefusable_;
    std::uint8_t memoryRead_ = 0xC9;
    std::optional<std::vector<std::uint8_t>> planned_;
    std::uint8_t plannedCommand_ = 0;
    std::optional<Exchange> exchange_;
    std::optional<std::uint8_t> awaited_; // of a byte outside a request
    // The last answer taken: the same again where another answer stands is a repeat.
    std::optional<std::uint8_t> lastTaken_;
    qint64 lastTakenAtMs_ = 0;
    // A doubled answer comes soon behind the first (its copy as late as an answer may be): later
    // than the link ever waits for an answer, the same byte again is no repeat of that answer.
    static constexpr qint64 kRepeatWithinMs = kUncertainAnswerWaitMs;
    std::optional<std::uint8_t> heard_;     // the last byte's answer, taken from the block in hand
    int heldBefore_ = 0; // bytes still to be received that came before the last write
    bool streaming_ = false;
    int wakeUpRun_ = 0; // 0xFF bytes in a row at rest: after two, the next byte is a unit id
};
