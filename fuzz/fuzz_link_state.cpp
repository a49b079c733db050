// The whole link (its exchange, stop, end, settle, Connect, the unit-id scan and the close) on
// a virtual clock and a virtual device: no terminal and no real time, so thousands of inputs
// run a second. The input is a list of events: bytes from the unit, time passing, a window's
// start or stop of a chain (the engine's active test, a stream of its own), Connect of the
// engine or the HICAS unit, Find ECU, a pulled adapter, the close. The unit is strict, as a
// real one: waiting for an argument it takes the next byte as it, whatever it is; it echoes,
// refuses a code, answers something else, doubles or loses an answer, or answers late as the
// input says; it streams frames and finishes the frame in flight after a stop, or cuts it,
// or does not stop at all.
// Beyond "no crash": no byte goes out that nobody chose (an argument is the one planned for its
// place, a command that takes arguments goes out only with them), nothing but the end of an
// exchange after the close and nothing at all once it has closed; the stop goes out a bounded
// number of times in a row, and a stop ends within a bounded time; the close ends within its
// bound; a stream's stop answer is handed on once, on a line quiet after it, and only where the
// unit really answered the stop.
#include "FuzzSupport.h"

#include "link/ConnectStates.h"
#include "link/EcuLink.h"
#include "link/UnitConnect.h"
#include "link/UnitIdScan.h"
#include "params/SharedData.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "platform/VirtualClock.h"
#include "platform/VirtualDevice.h"
#include "support/FakeView.h"
#include "tools/ActiveTestStates.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The fuzzed window's own stream and the state its stop's answer goes to.
enum class FuzzStep { kStream, kStopped };
constexpr const char *receiveChainName(FuzzStep) { return "fuzzed window"; }
using enum FuzzStep;

constexpr std::uint8_t kMemoryRead = 0xC9;
// A chunk of a stream every adapter latency, as a USB adapter hands them on.
constexpr int kChunkMs = 16;
constexpr int kChunkBytes = 15;
constexpr int kMostLateChunkMs = 26;
// The stop goes out at most this often in a row (its first, the repeats where the unit took
// it for an argument or answered off the frame grid, and the repeats of a silent unit).
constexpr int kMostStopsInARow = 10;
// A stop is over within this: a unit that streams on whatever the stop is asked again after
// the stop's limit, twice, then left.
constexpr qint64 kStopBoundMs = 16000;
// The close ends within this (shut-down's own bound, and the byte times after it).
constexpr qint64 kCloseBoundMs = 5000;
// An input's events end after this much time on the clock (the close still follows).
constexpr qint64 kLongestRunMs = 30000;
// The line is quiet this long after the stop's answer before it is handed on (the link's least wait).
constexpr qint64 kQuietMs = 2;

VirtualClock *g_clock = nullptr;
// LINK_STATE_TRACE=1: what goes out and comes in, with the clock (to read a finding).
const bool g_trace = qEnvironmentVariableIsSet("LINK_STATE_TRACE");
VirtualDevice *g_device = nullptr;

[[noreturn]] void fault(const char *what)
{
    fprintf(stderr, "fuzz_link_state: %s (at %lld ms)\n", what, g_clock ? (long long)g_clock->now() : 0LL);
    std::abort();
}

// The events the link posted (queued receive events, deferred calls; a zero-time single shot is
// one too), after each event of the input and between two timers due at the same time. Every
// other wait runs on the virtual clock and the device is virtual: no Qt timer and no descriptor
// is watched, so the dispatcher's poll (a system call each time, and the wake-up write of every
// event posted after it) would find nothing.
void pump()
{
    QCoreApplication::sendPostedEvents();
}

struct Out {
    qint64 at;
    std::uint8_t byte;
    bool stopAnswer; // the unit's own answer to a stop
    bool stream;     // a byte of a stream's frames
    bool frameRest = false; // the rest of the frame in flight, sent after a stop
};

// The unit on the line, as strict as a real one.
class StrictUnit {
public:
    explicit StrictUnit(fuzz::Reader &in) : in_(in) {}

    // The codes the probe found the unit takes: it never refuses them (others it may).
    static bool knownTaken(std::uint8_t command, std::uint8_t code)
    {
        if (command == 0x0A) {
            for (const AdjustInfo &a : shared().adjustRegisters())
                if (a.iniStr == code)
                    return a.isValid;
            return false;
        }
        for (const GaugeInfo &g : shared().catalogue())
            if (g.isValid() && g.size() != 0 && (g.iniStr(0) == code || (g.size() > 1 && g.iniStr(1) == code)))
                return true;
        for (const RegInfo &r : shared().registerBits())
            if (r.isValid && r.iniStr == code)
                return true;
        return false;
    }

    // A byte from the program; `planned`: the arguments the program planned for it (a command).
    void take(std::uint8_t b, qint64 now, const std::optional<std::vector<std::uint8_t>> &planned)
    {
        // Lost on its way (a wake-up's 0xFF is not: a scan's id after a lost one would reach a
        // unit at rest as a command, which only the scan's own choice of ids can avoid).
        if (b != 0xFF && in_.byte() % 23 == 0) {
            if (g_trace)
                fprintf(stderr, "       (lost on its way)\n");
            return;
        }
        if (waitingFor_ > 0) {
            const std::size_t index = planned_.size() - std::size_t(waitingFor_);
            if (knownPlan_ && planned_[index] != b)
                fault("the unit took a byte nobody planned for it as an argument");
            --waitingFor_;
            const std::uint8_t how = in_.byte();
            if (index == 0 && (command_ == 0x0A || command_ == 0x5A) && !knownTaken(command_, b)) {
                // A code the link does not know the unit takes: echoed, or refused with another
                // answer (and then it waits for nothing), never taken with another answer.
                if (how % 11 == 0 || how % 8 == 4) {
                    waitingFor_ = 0;
                    answer(now, std::uint8_t(b ^ 0x55), how % 8 == 4 ? 0 : how);
                } else {
                    answer(now, b, how, false, lagFree(b, index + 1));
                }
                return;
            }
            answer(now, b, how, false, lagFree(b, index + 1));
            return;
        }
        if (b == 0xFF) {
            ++wakeUp_;
            streaming_ = false;
            return;
        }
        if (std::exchange(wakeUp_, 0) >= 2) {
            if (b == 0xEF || b == 0xE4 || b == 0xDC || b == scanId_)
                answer(now, std::uint8_t(0xFF - b), in_.byte());
            return;
        }
        if (b == 0x30) {
            if (streaming_ && deaf_)
                return;
            const bool cut = in_.byte() % 5 == 0;
            if (streaming_ && !cut)
                finishFrame(now);
            streaming_ = false;
            // Its answer garbled into 0x30 would be the echo of a 0x30 sent as an argument (a
            // test code): it would tell any link that the unit took it.
            answer(now, 0xCF, in_.byte(), true, false, 0x30);
            return;
        }
        if (!UnitExpectation::isUnitCommand(b, kMemoryRead))
            return; // no command of the unit's: ignored
        streaming_ = false;
        if (b == 0xF0) {
            startStream(now);
            return;
        }
        const int count = UnitExpectation::argumentCount(b, kMemoryRead);
        if (count > 0) {
            if (!planned || int(planned->size()) != count)
                fault("a command went out without the arguments that must follow it");
            command_ = b;
            waitingFor_ = count;
            planned_ = *planned;
            knownPlan_ = true;
        }
        answer(now, std::uint8_t(0xFF - b), in_.byte(), false, lagFree(std::uint8_t(0xFF - b), 0));
    }

    // The bytes due by `now`, in order, handed to `take` and forgotten; stream chunks are made
    // as they fall due.
    template<typename Take>
    void takeDue(qint64 now, Take take)
    {
        while (streaming_ && streamAt_ <= now) {
            for (int k = 0; k < kChunkBytes; ++k)
                push({streamAt_, nextStreamByte(), false, true});
            // Now and then a chunk comes late: a data byte that looks like the stop's answer may
            // then stand last on a quiet line, shorter than the link waits off the frame grid.
            streamAt_ += kChunkMs + (in_.byte() % 9 == 0 ? in_.byte() % (kMostLateChunkMs + 1) : 0);
        }
        std::size_t count = 0;
        for (; count < out_.size() && out_[count].at <= now; ++count)
            take(out_[count]);
        out_.erase(out_.begin(), out_.begin() + std::ptrdiff_t(count));
    }
    qint64 nextAt() const
    {
        qint64 next = out_.empty() ? std::numeric_limits<qint64>::max() : out_.front().at;
        if (streaming_)
            next = std::min(next, streamAt_);
        return next;
    }
    bool waitingForArgument() const { return waitingFor_ > 0; }
    bool stopAnswerComing() const
    {
        return std::any_of(out_.begin(), out_.end(), [](const Out &o) { return o.stopAnswer; });
    }
    // When the first stop answer still to come is due (none: the largest time).
    qint64 stopAnswerDue() const
    {
        const auto it = std::find_if(out_.begin(), out_.end(), [](const Out &o) { return o.stopAnswer; });
        return it == out_.end() ? std::numeric_limits<qint64>::max() : it->at;
    }
    // True while frames are still on their way: streaming, or the frame in flight after a stop.
    bool sendsFrames() const
    {
        return streaming_ || std::any_of(out_.begin(), out_.end(), [](const Out &o) { return o.frameRest; });
    }
    void setDeaf(bool deaf) { deaf_ = deaf; }
    void setScanId(std::uint8_t id) { scanId_ = id; }
    // The adapter was pulled, or the unit's ignition cycled: it forgets everything.
    void reset()
    {
        out_.clear();
        streaming_ = false;
        waitingFor_ = 0;
        wakeUp_ = 0;
    }
    int frameBytes() const { return int(frame_.size()); }
    bool streaming() const { return streaming_; }

private:
    void push(Out o)
    {
        auto at = out_.end();
        while (at != out_.begin() && std::prev(at)->at > o.at)
            --at;
        out_.insert(at, o);
    }
    // An answer as the input says: at once, lost, late, doubled, or another byte in its place.
    // False where the answer equals the next argument's: a repeat of it that came late would
    // be that argument's answer to any link.
    bool lagFree(std::uint8_t answer, std::size_t next) const
    {
        return waitingFor_ == 0 || next >= planned_.size() || planned_[next] != answer;
    }
    // `misleading`: a byte the answer is never garbled into, where it would be another place's answer.
    void answer(qint64 now, std::uint8_t byte, std::uint8_t how, bool stopAnswer = false, bool repeatMayLag = false,
                std::optional<std::uint8_t> misleading = std::nullopt)
    {
        const qint64 at = std::max(now + 1, out_.empty() ? 0 : out_.back().at);
        switch (how % 8) {
        case 1:
            return; // lost
        case 2:
            push({at + 20 + (how >> 3) * 40, byte, stopAnswer, false}); // up to 1.3 s late
            return;
        case 3:
            // Doubled; the repeat of an answer in a request may come a little later (a stop's
            // repeat comes with it: one later would be the answer to a stop sent again).
            push({at, byte, stopAnswer, false});
            push({repeatMayLag ? at + (how >> 3) % 32 : at, byte, stopAnswer, false});
            return;
        case 4: {
            // Another answer where this one stands (the same byte is this one, as the link sees it).
            std::uint8_t other = in_.byte();
            if (other == misleading)
                other = byte;
            push({at, other, stopAnswer && other == byte, false});
            return;
        }
        default:
            push({at, byte, stopAnswer, false});
        }
    }
    void startStream(qint64 now)
    {
        // FF, the count, the data; data bytes often look like answers or headers.
        static const std::uint8_t tricky[] = {0xCF, 0x30, 0xFF, 0x02, 0xF5, 0xA5};
        const int count = 1 + in_.byte() % 6;
        frame_ = {0xFF, std::uint8_t(count)};
        for (int k = 0; k < count; ++k) {
            const std::uint8_t b = in_.byte();
            frame_.push_back((b & 1) ? tricky[(b >> 1) % std::size(tricky)] : std::uint8_t(b >> 1));
        }
        framePos_ = 0;
        streaming_ = true;
        streamAt_ = now + 1;
    }
    std::uint8_t nextStreamByte()
    {
        const std::uint8_t b = frame_[std::size_t(framePos_)];
        framePos_ = (framePos_ + 1) % int(frame_.size());
        return b;
    }
    void finishFrame(qint64 now)
    {
        // The frame in flight is finished first (what of it was made is on its way already).
        const qint64 at = std::max(now + 1, streamAt_);
        while (framePos_ != 0)
            push({at, nextStreamByte(), false, false, true});
    }

    fuzz::Reader &in_;
    std::vector<Out> out_; // in the order due
    std::uint8_t command_ = 0;
    int waitingFor_ = 0;
    std::vector<std::uint8_t> planned_;
    bool knownPlan_ = false;
    int wakeUp_ = 0;
    std::uint8_t scanId_ = 0x10;
    bool deaf_ = false;
    bool streaming_ = false;
    std::vector<std::uint8_t> frame_{0xFF, 0x01, 0x00};
    int framePos_ = 0;
    qint64 streamAt_ = 0;
};

// One input's run: the link and what drives it, and what the oracle keeps.
class Run {
public:
    explicit Run(fuzz::Reader &in) : in_(in), unit_(in)
    {
        // Half the adjustable registers known to be taken (as the probe leaves them): another
        // answer to one of those says nothing of where the unit is; the others may be refused.
        resetShared();
        for (int k = 0; k < kAdjustRegCount; ++k)
            shared().adjustRegisters()[std::size_t(k)] = {k % 2 == 0, std::uint8_t(0x80 + k)};
        link_.receiveStates().setStateKind({kStream}, ReceiveStates::StateKind::Streaming);
        link_.receiveStates().dispatcher().setHandler(kStream, [this](QByteArray &block) {
            link_.streamFrame(block);
            return EcuLink::Heard::Answer;
        });
        link_.receiveStates().dispatcher().setHandler(kStopped, [this](QByteArray &block) { return stopAnswered(block); });
        QObject::connect(&link_, &EcuLink::ignitionQuestion, &link_, [this] {
            unit_.reset(); // the user switched the ignition off and on
            link_.answerIgnitionQuestion(true);
        });
        g_device->setOnWrite([this](const QByteArray &block) {
            bytesWritten_ += int(block.size());
            for (const char c : block)
                written(std::uint8_t(c));
        });
        bool opened = false;
        link_.openPort([&](bool ok) { opened = ok; });
        if (!opened)
            fault("the virtual port did not open");
    }
    ~Run()
    {
        g_device->setOnWrite({});
        (void)g_device->takeWritten();
    }

    void play()
    {
        while (!in_.atEnd() && g_clock->now() - start_ < kLongestRunMs) {
            const std::uint8_t op = in_.byte();
            if (g_trace)
                fprintf(stderr, "%6lld event %d\n", (long long)g_clock->now(), op % 16);
            if (op % 16 >= 3 && op % 16 <= 14 && op % 16 != 11)
                requested();
            switch (op % 16) {
            case 0: garbage(); break;
            case 1: advance(in_.byte() % 40); break;
            case 2: advance(in_.byte() * 20); break;
            case 3: startTest(); break;
            case 4: startStream(); break;
            case 5: stopStream(); break;
            case 6: link_.endChainInto(ActiveTestStates::kStopEntry); break;
            case 7: connect_.connectEngine(); break;
            case 8: connect_.connectHicas(); break;
            case 9: findEcu(); break;
            case 10: close(); break;
            case 11: unit_.setDeaf(in_.byte() % 4 == 0); break;
            case 12:
                g_device->pull();
                unit_.reset();
                break;
            case 13: link_.abandonChain(); break;
            case 14: link_.endChain(); break;
            default: advance(1 + op / 16); break;
            }
            pump();
        }
        // The unit goes on as it does; every wait of the link ends within its bound (checked
        // as the clock moves), then the close ends within its own, and nothing follows it.
        const qint64 restBy = g_clock->now() + kStopBoundMs + 1000;
        while (g_clock->now() < restBy && (link_.ending() || connect_.connecting()))
            advance(50);
        close();
        const qint64 closedBy = g_clock->now() + kCloseBoundMs;
        while (!closed_ && g_clock->now() <= closedBy)
            advance(50);
        if (!closed_)
            fault("the close did not end within its bound");
        advance(1000);
    }

private:
    void written(std::uint8_t b)
    {
        const qint64 now = g_clock->now();
        if (g_trace)
            fprintf(stderr, "%6lld out %02X  (link state %d, receive state %s, awaits %d)\n", (long long)now, b, int(link_.exchange().state()), link_.state().name().constData(), int(link_.exchange().expectation().waits()));
        if (closed_)
            fault("a byte went out after the close");
        // After the close only the end of the exchange under way and the stop go out.
        if (closing_ && b != 0x30 && link_.exchange().expectation().waits() != UnitExpectation::Waits::Argument)
            fault("a byte other than the end of the exchange went out during the close");
        if (b != 0x30)
            stopsAllowed_ = kMostStopsInARow;
        stopsInARow_ = b == 0x30 ? stopsInARow_ + 1 : 0;
        if (stopsInARow_ > stopsAllowed_)
            fault("the stop was repeated without bound");
        if (b == 0xF0) {
            streamClean_ = link_.port().bytesAvailable() == 0;
            streamDelivered_ = 0;
        }
        unit_.take(b, now, link_.exchange().expectation().plannedFor(b));
    }

    // Moves the clock on by `ms`: the link's timers and the unit's bytes, each at its time.
    void advance(qint64 ms)
    {
        const qint64 until = g_clock->now() + ms;
        for (;;) {
            const qint64 now = g_clock->now();
            const qint64 timer = g_clock->nextDue().value_or(std::numeric_limits<qint64>::max());
            const qint64 next = std::min({timer, unit_.nextAt(), until});
            if (!g_clock->advance(next - now, pump))
                fault("a timer restarts itself without time passing");
            deliver();
            pump();
            checkBounds();
            if (g_clock->now() >= until && unit_.nextAt() > until
                && g_clock->nextDue().value_or(std::numeric_limits<qint64>::max()) > until)
                return;
        }
    }
    void deliver()
    {
        QByteArray bytes;
        unit_.takeDue(g_clock->now(), [&](const Out &o) {
            bytes += char(o.byte);
            lastWasStopAnswer_ = o.stopAnswer;
            if (o.stream)
                ++streamDelivered_;
            else
                streamClean_ = false;
        });
        if (bytes.isEmpty())
            return;
        lastByteAt_ = g_clock->now();
        if (g_trace)
            fprintf(stderr, "%6lld in  %s\n", (long long)lastByteAt_, bytes.toHex(' ').constData());
        if (!g_device->portOpen())
            return;
        g_device->send(bytes);
    }
    void garbage()
    {
        const QByteArray bytes = in_.block(1 + in_.byte() % 8);
        if (bytes.isEmpty())
            return; // the input ended: nothing came
        // Not while the unit waits for an argument, nor where it holds the answer the link awaits
        // (an argument's echo from a unit that rests): noise that spells out its answers tells
        // the link what the unit never said, and no link could know better.
        if (unit_.waitingForArgument())
            return;
        if (const auto awaited = link_.exchange().expectation().awaitedAnswer(); awaited && bytes.contains(char(*awaited)))
            return;
        judgeable_ = false;
        streamClean_ = false;
        lastWasStopAnswer_ = false;
        lastByteAt_ = g_clock->now();
        if (g_trace)
            fprintf(stderr, "%6lld in  %s (noise)\n", (long long)lastByteAt_, bytes.toHex(' ').constData());
        g_device->send(bytes);
    }
    // A request from a window, Connect or the close: an end or a stop under way is followed by
    // this one's (each within its bound), and the stops counted in a row are this one's.
    void requested()
    {
        const qint64 now = g_clock->now();
        // Asked for during an end, it follows that end with its own stop, maybe right after it.
        stopsAllowed_ = link_.ending() ? stopsAllowed_ + kMostStopsInARow : stopsInARow_ + kMostStopsInARow;
        if (link_.ending())
            endBy_ = (endBy_ ? std::max(*endBy_, now) : now + kStopBoundMs) + kStopBoundMs;
    }
    void checkBounds()
    {
        if (link_.ending() && !endBy_)
            endBy_ = g_clock->now() + kStopBoundMs;
        if (endBy_ && link_.ending() && g_clock->now() > *endBy_)
            fault("an end or a stop did not end within its bound");
        if (!link_.ending())
            endBy_.reset();
        if (closeSince_ && !closed_ && g_clock->now() - *closeSince_ > kCloseBoundMs)
            fault("the close did not end within its bound");
    }

    void startTest()
    {
        // A test's code and value, often bytes the unit takes for commands.
        static const std::uint8_t tricky[] = {0x30, 0xF0, 0x5A, 0x0A, 0xC9, 0xFF, 0xD1, 0xC1, 0xD0, 0x80, 0x81, 0x84};
        std::uint8_t pair[2];
        for (std::uint8_t &b : pair) {
            const std::uint8_t r = in_.byte();
            b = (r & 1) ? tricky[(r >> 1) % std::size(tricky)] : std::uint8_t(r >> 1);
        }
        if (link_.ending())
            return;
        link_.chain().requestList() = {pair[0], pair[1]};
        link_.endChainInto(ActiveTestStates::kTestEntry);
    }
    void startStream()
    {
        // Asked for during an end too (it follows the end), and while Connect or the close
        // holds the link (the link refuses it).
        if (link_.receiveStates().stateKind(link_.state()) != ReceiveStates::StateKind::Resting
            && link_.exchange().expectation().waits() != UnitExpectation::Waits::Nothing)
            return; // a window starts its stream only on a link at rest
        link_.sendData(0xF0, kStream, std::uint8_t(1 + in_.byte() % 40));
    }
    void stopStream()
    {
        const bool own = link_.state() == kStream && !link_.ending() && !link_.handingOver() && !link_.shuttingDown();
        StreamGrid grid;
        if (own && streamClean_ && unit_.streaming() && unit_.frameBytes() > 0) {
            const int read = streamDelivered_ - link_.port().bytesAvailable();
            grid = {unit_.frameBytes(), read % unit_.frameBytes()};
        }
        if (own) {
            judgeable_ = true;
            stopAnswers_ = 0;
            stopSentAt_ = g_clock->now();
            // Where the window gives none, the link stops on the grid its stream reader follows;
            // on a clean stream that is the unit's.
            const auto *receiver = dynamic_cast<const LinkReceiver *>(&link_.receiveStates());
            stopGridKnown_ = grid.frameBytes > 0 || (streamClean_ && receiver && receiver->streamGrid());
        }
        const bool wasEnding = link_.ending();
        const int writtenBefore = bytesWritten_;
        link_.stopStream(kStopped, grid);
        // Asked again during a stop or an end, the link goes on with the one under way (its grid
        // kept) and sends nothing now. Where a stop follows later, it is no longer the one judged.
        if (!own && wasEnding && (bytesWritten_ != writtenBefore || !link_.ending()))
            judgeable_ = false;
        if (wasEnding && bytesWritten_ != writtenBefore)
            fault("a stop asked during a stop or an end sent a byte at once");
    }
    EcuLink::Heard stopAnswered(const QByteArray &block)
    {
        if (judgeable_ && stopAnswers_++ == 0) {
            if (block != QByteArray(1, char(0xCF)))
                fault("the stop's answer was handed on as another block");
            if (unit_.sendsFrames())
                fault("the stop's answer was handed on while the unit still sent frames");
            // A stream byte taken for the answer while the unit's own is on its way. Not yet
            // judged: a byte that came before the stop went out, taken once the answer is overdue
            // (over a second late) where the stop was asked again without its grid.
            // Without a frame grid (none given, and the link's stream reader had found none yet),
            // a frame whose last byte is 0xCF followed by a line quiet
            // longer than the link waits off the grid reads as the answer to any link: judged only
            // where the unit's own answer was due within that wait.
            const bool answerDueInTheWait = unit_.stopAnswerDue() <= lastByteAt_ + 2 * kChunkMs;
            if (!lastWasStopAnswer_ && unit_.stopAnswerComing() && lastByteAt_ >= stopSentAt_
                && (stopGridKnown_ || answerDueInTheWait))
                fault("a byte of the stream was taken as the stop's answer");
            if (g_clock->now() - lastByteAt_ < kQuietMs)
                fault("the stop's answer was handed on before the line was quiet");
            if (link_.port().bytesAvailable() > 0)
                fault("the stop's answer was handed on with bytes still held");
        }
        return EcuLink::heard(link_.answerHeard(0xCF));
    }
    void findEcu()
    {
        const std::uint8_t first = in_.byte();
        const std::uint8_t id = std::uint8_t(first - in_.byte() % 3);
        UnitIdScan::setDefaultRange({first, std::min(first, id)});
        unit_.setScanId(std::uint8_t(first - in_.byte() % 3));
        scans_.push_back(std::make_shared<UnitIdScan>(link_, &view_));
        scans_.back()->run();
    }
    void close()
    {
        if (closing_)
            return;
        closing_ = true;
        closeSince_ = g_clock->now();
        connect_.close([this] {
            closed_ = true;
            if (link_.port().isOpen())
                fault("the port is open after the close");
        });
    }

    fuzz::Reader &in_;
    StrictUnit unit_;
    FakeView view_;
    EcuLink link_;
    ConnectStates connectStates_{link_, view_};
    ActiveTestStates testStates_{link_, view_, {}};
    UnitConnect connect_{link_, view_};
    std::vector<std::shared_ptr<UnitIdScan>> scans_;
    const qint64 start_ = g_clock->now();

    bool closing_ = false;
    bool closed_ = false;
    std::optional<qint64> closeSince_;
    int stopsInARow_ = 0;
    int stopsAllowed_ = kMostStopsInARow;
    // When the end or stop under way (with those asked for meanwhile) must have ended.
    std::optional<qint64> endBy_;
    bool judgeable_ = false; // no garbage came since the stop: its answer can be judged
    int bytesWritten_ = 0;
    bool stopGridKnown_ = false; // the window gave its stop the frame grid
    int stopAnswers_ = 0;
    // The stream since its request: its bytes delivered, and no other byte among them.
    int streamDelivered_ = 0;
    bool streamClean_ = false;
    qint64 lastByteAt_ = 0;
    bool lastWasStopAnswer_ = false;
    qint64 stopSentAt_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    // The plain event dispatcher: a round of events costs a fraction of glib's.
    qputenv("QT_NO_GLIB", "1");
    fuzz::initialise(*argv);
    g_clock = new VirtualClock;
    g_device = new VirtualDevice;
    // Waits measured on the tick counter (the unit-id scan's) run on the virtual clock too.
    tick::setSource([] { return std::uint32_t(g_clock->now()); });
    settings::write("Comms", "ComPort", "1");
    settings::write("Comms", "Speed", "9600");
    settings::write("Comms", "Debug", "0");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A unit left waiting for a value by the last input is not this one's (written only when
    // it changes: every write is a file written from the event loop).
    if (settings::read("Comms", "UnitMayAwaitValue") != QLatin1String("0"))
        settings::write("Comms", "UnitMayAwaitValue", "0");
    fuzz::Reader in(data, size);
    {
        Run run(in);
        run.play();
    }
    // Once an input, the whole round of the event loop: what the link left behind it goes now.
    QCoreApplication::processEvents();
    return 0;
}
