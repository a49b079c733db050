#pragma once
#include "link/ChainContext.h"
#include "link/ConnectTicket.h"
#include "link/LinkPort.h"
#include "link/LinkReceiver.h"
#include "link/LinkState.h"
#include "link/StreamRequest.h"
#include "link/UnitExpectation.h"
#include "platform/ClockTimer.h"
#include "platform/ElapsedClock.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

// The exchange with the unit on the line: what the unit may wait for (the expectation), the one
// write path every byte goes through, the watch for an overdue answer, the stop of a stream, the
// end of an exchange under way and the link's settling before a close, as one state machine on
// its timers. Its state is one value (see LinkState.h): who holds the link, and what the line
// does under that holder. Beside it are facts that are no state of the link: whether a unit
// answered on this line, whether a unit may still wait for a value nobody can send safely
// (kept with the settings), and whether the awaited answer is overdue.
class LinkExchange : public QObject {
    Q_OBJECT
public:
    using StateKind = LinkReceiver::StateKind;
    // The link's own states, shared by every chain: the stop answer that leads back to the idle
    // stream, and a stopped line where nothing is awaited.
    enum class Step { kIdleEntry, kStopped };
    friend constexpr const char *receiveChainName(Step) { return "link"; }
    using enum Step;
    // An awaited answer that has not come this long after the byte that asks for it is overdue.
    static constexpr int kAnswerOverdueMs = 2000;
    static constexpr int kNoLimit = -1;

    LinkExchange(LinkPort &port, LinkReceiver &receiver, ChainContext &chain, const LinkSettings &settings,
                 QObject *parent = nullptr);
    ~LinkExchange() override;

    // The one place a byte goes to the port: refused where the unit may wait for an argument
    // that this byte is not, after the program's close, and until the user confirms an
    // ignition cycle the link asked for.
    bool write(std::uint8_t byte);
    // A wake-up's byte (Connect, the unit-id scan): refused unless `holder` still holds the link
    // for Connect, and once the program is closing.
    bool writeWakeUp(std::uint8_t byte, ConnectTicket holder);
    // Writes one byte as it stands; its answer is awaited from then on, unless the link rests.
    // False when it did not go out.
    bool sendByte(std::uint8_t byte);
    // The stream request of a wake-up; refused unless `holder` still holds the link for Connect,
    // while a close hands the link over and once the program closes.
    bool startStream(ConnectTicket holder)
    {
        if (!holdsConnect(holder) || settling() || shuttingDown())
            return false;
        return sendByte(0xF0);
    }
    // See ChainExchange::sendData.
    void sendData(std::uint8_t commandByte, ReceiveState nextState, std::uint8_t threshold,
                  std::vector<std::uint8_t> arguments);
    const UnitExpectation &expectation() const { return expect_; }
    // The answer to the last byte sent that the block in hand brings, where the expectation
    // takes it (see UnitExpectation::answerInBlock). A block handed to a handler past the link
    // (a chain driven by hand) knows no byte before it: its answer is its last byte, since a
    // unit sends nothing after its answer until it is asked again (a stop's answer too).
    std::optional<std::uint8_t> answerInBlock() const;
    // Whether the block in hand brings `expected` so; a block handed to a handler past the link
    // is only searched for it.
    bool answerHeard(std::uint8_t expected) const
    {
        if (const QByteArray *inHand = receiver_.dispatcher().blockInHand(); inHand && inHand != readBlock_)
            return inHand->contains(char(expected));
        return expect_.answerInBlock() == expected;
    }
    // What the device held was thrown away unread.
    void inputFlushed() { expect_.inputFlushed(); }
    bool isCommandByte(std::uint8_t byte) const;

    // The stop a chain sent itself went unanswered: it goes out once more, where the link awaits
    // nothing but its answer. False when it did not go out.
    bool askStopAgain();
    // The answer to a byte written straight to the port (a wake-up) is awaited from now on.
    void awaitAnswer();
    bool overdue() const { return overdue_; }

    void stopStream(ReceiveState answered, StreamGrid grid);
    void endWith(ReceiveState answered, std::function<void()> then, bool fromLink = false);
    void abandonChain(std::function<void()> then);
    void abandonConnect(std::function<void(bool unitAnswered)> done);
    bool ending() const { return stopping() || endingWork(); }
    bool switchStream(ReceiveState from, ReceiveState to);
    // What asked for the running stream (to start it afresh).
    const StreamRequest &streamRequest() const { return request_; }
    // False while Connect or a close owns the link, or no byte may go out (see refusesWindows).
    bool acceptsWindows() const { return !refusesWindows(); }
    // Ends whatever chain runs the safe way and leaves a unit that was selected on this port
    // stopped, then `done(atRest)`; it never waits: the end's own completion, or its limit
    // (`limitMs` when that is not kNoLimit), tells. Where the answer that tells whether the unit
    // waits for an argument has not come 2 s after the byte that asks for it, the end stops
    // there: nothing more goes out (any byte could be taken for that argument) and the ignition
    // question comes. A line on which no unit has answered since its last wake-up gets nothing.
    // `atRest` is true when the link ended at rest; false when the wait was cut short or the end
    // stopped where the unit may still wait for an argument. `done` runs at once where nothing
    // is to be ended, else from the end's own completion, its limit or the line's loss. Asked
    // while a settle runs, it joins that one: the shorter limit holds, and shut-down's own limit
    // replaces that of a settle it did not start.
    void settle(int limitMs, std::function<void(bool atRest)> done);
    // Whatever end or stop runs is dropped and nothing is awaited: a connect or close takes the link over.
    void cancelEnd();
    // The link rests, nothing awaited: no chain goes on.
    void rest() { receiver_.setState(kStopped); }

    // A received block: to the end or the stop under way, or to the state's handler.
    void handleBlock(QByteArray block);
    // A block read past the receive states (a wake-up's own answer test): the expectation reads it.
    void takeAside(const QByteArray &block) { expect_.received(block); }
    // The port's receive event.
    void takeReceived();
    // Whether the tail of a stream may be read now.
    bool mayReadTail() const { return !stopping() && !receiver_.handling() && receiver_.readsTail(); }
    // The line was lost: the port is closed.
    void lineLost();

    // The link's state as one name.
    enum class State {
        Idle,             // the windows' chains run, or nothing does
        Stopping,         // a stream's stop waits for its answer on a quiet line
        Ending,           // an exchange under way completes with its planned arguments
        HandingOver,      // Connect or a close ends the exchange to take the link over (settle)
        AwaitingIgnition, // a unit may wait for a value: nothing goes out until the user's ignition cycle
        AwaitingConnect,  // every unit sleeps (an ignition cycle, a scan): only Connect brings one back
        ConnectWakeUp,    // Connect's wake-up: no unit has answered yet
        ConnectProbe,     // Connect's unit answered: its chain identifies and probes it
        ShuttingDown,     // the program's close ends the exchange and stops the unit
        ShutDown,         // the port is closed for good: nothing goes out
    };
    State state() const;

    void portOpened()
    {
        selected_ = false;
        expect_.lineChanged();
        leaveAwaitingConnect();
    }
    // Opened to look for a unit on it (Connect's port scan).
    void portOpenedForScan() { expect_.lineChanged(); }
    void portClosed()
    {
        selected_ = false;
        expect_.lineChanged();
    }
    void wakeUpStarted()
    {
        selected_ = false;
        leaveAwaitingConnect();
    }
    bool unitSelected() const { return selected_; }
    // A unit answered, though its answer was not read (a wake-up that throws its answers away).
    void unitAnswered() { selected_ = true; }
    bool awaitingConnect() const;
    // The unit-id scan has ended: every unit sleeps until Connect.
    void scanDone();
    bool handingOver() const { return settling() || connectUnderWay(); }
    // True while Connect or a close ends the exchange to take the link over.
    bool settling() const { return settleData() != nullptr; }
    // Connect (or the unit-id scan) takes the link and gets the ticket its wake-up writes with;
    // no ticket (0) once the program is closing, and while another Connect or scan holds it.
    ConnectTicket beginConnect();
    // True while the Connect or scan given `holder` still holds the link: the line lost, a
    // Connect ended by the link or the close took it away.
    bool holdsConnect(ConnectTicket holder) const
    {
        return holder != 0 && holder == connectHolder_ && connectUnderWay();
    }
    // Connect hands the link back: to the windows, or to the wait for Connect where no unit woke.
    // Nothing where Connect does not hold the link (a completion after the close took it).
    void connectDone();
    bool connectUnderWay() const;
    void beginShutDown();
    // Nothing goes out after the program's close, whatever was waiting to run; a settle still
    // waited for ends cut short.
    void closeForGood();
    bool shuttingDown() const
    {
        return std::holds_alternative<linkstate::ShuttingDown>(hold_) || closedForGood();
    }
    bool closedForGood() const { return std::holds_alternative<linkstate::ShutDown>(hold_); }

    // A unit may still wait for a value: kept with the settings, so that the next start asks too.
    bool unitMayAwaitValue() const { return awaitValue_; }
    // True when the user must confirm an ignition cycle before the port is used (a wait kept
    // from an earlier start counts).
    bool ignitionCycleDue();
    // The user confirmed the ignition cycle: every unit was reset.
    void ignitionCycled();

signals:
    void ignitionCycleNeeded();
    void takingOver();
    void answerOverdue(bool overdue);
    // Connect (or the unit-id scan) no longer owns the link: its unit is identified, or it ended.
    void connectEnded();

private:
    // A wake-up or an opened port: the units are no longer all asleep.
    void leaveAwaitingConnect();
    // The line's work under the holder, where the holder may use the line.
    linkstate::LineWork *work();
    const linkstate::LineWork *work() const { return const_cast<LinkExchange *>(this)->work(); }
    linkstate::Stopping *stopping();
    const linkstate::Stopping *stopping() const { return const_cast<LinkExchange *>(this)->stopping(); }
    linkstate::Ending *endingWork();
    const linkstate::Ending *endingWork() const { return const_cast<LinkExchange *>(this)->endingWork(); }
    linkstate::Settle *settleData();
    const linkstate::Settle *settleData() const { return const_cast<LinkExchange *>(this)->settleData(); }
    // The line's work ends where it stands: its timers stop, nothing of it runs.
    void dropWork();
    // Ends the settle once its end has completed or can no longer complete.
    void checkSettle();
    void finishSettle(bool atRest);
    // The holder before the settle holds the link again; the settle's data is handed back.
    linkstate::Settle leaveSettle();
    // A request from a window (not from a chain's handler) while Connect or a close owns the link.
    // Also while no byte may go out (a unit may wait for a value), or every unit sleeps until Connect.
    bool refusesWindows() const
    {
        return settling() || (std::holds_alternative<linkstate::Connecting>(hold_) && !receiver_.handling())
            || awaitValue_ || awaitingConnect() || shuttingDown();
    }
    // How a byte fared at the write path.
    enum class Written {
        Sent,
        Refused, // the port, the close or the ignition question stood in the way, or the expectation refused it
        Unsafe,  // planned, but not safe where the unit may be (its answer before did not stand where it can)
    };
    Written put(std::uint8_t byte);
    Written send(std::uint8_t byte);
    void beginStop(bool argumentEchoes, ReceiveState answered, std::function<void()> then, StreamGrid grid);
    void stopBlock(const QByteArray &block);
    void lineQuiet();
    void stopSilent();
    // Takes what the device holds before a "no answer" decision; true when there was something.
    bool takeHeldBytes();
    void takeDuringEnd(const QByteArray &block);
    // The next step of an end: wait (bounded) for the answer to the last byte, send the
    // next planned argument, or stop.
    void beginEnd(ReceiveState answered, std::function<void()> then);
    void advanceEnd();
    void finishEndWithStop();
    // The end cannot go on safely: nothing more goes out until the user confirms an ignition cycle.
    void endAtUnknownArgument();
    void setAwaitValue(bool awaits);
    std::uint8_t memoryReadByte() const;
    void dispatchNow(ReceiveState state, QByteArray block);
    // Runs the state's handler; an answer it recognised (or any block of a stream) ends
    // the wait for it, unless the handler sent the next byte (whose answer is awaited next).
    LinkReceiver::Run dispatchWatched(ReceiveState state, QByteArray &block);
    void answered();
    // Writes a stop again without restarting the wait for its answer.
    void repeatStop();

    LinkPort &port_;
    LinkReceiver &receiver_;
    ChainContext &chain_;
    const LinkSettings &settings_;
    UnitExpectation expect_{[this](std::uint8_t b) { return isCommandByte(b); }};
    StreamRequest request_;
    linkstate::Hold hold_;
    // Each timer runs only in its own state: the stop's (quiet line, silence), the end's, the settle's.
    ClockTimer quiet_;
    ClockTimer silent_;
    ClockTimer endWatch_;
    ClockTimer settleLimit_;
    ClockTimer settleCheck_; // looks at the settle once the event that changed its end has returned
    // The watch for an overdue answer: a fact about the last byte sent, in any state.
    ClockTimer answerWatch_;
    bool overdue_ = false;
    int answerEpoch_ = 0; // moves on whenever an answer is awaited afresh or has come
    int sent_ = 0; // bytes written, to tell whether a handler sent one
    const QByteArray *readBlock_ = nullptr; // the block the expectation read, while its handler runs
    // A unit answered on this line since the port opened or the last wake-up: a fact about the
    // line, not a state of the link (a close stops only a unit that chose to listen).
    bool selected_ = false;
    ConnectTicket connectHolder_ = 0;
    ConnectTicket lastConnectTicket_ = 0;
    // A unit may wait for a value nobody can send safely: kept with the settings so that the next
    // start asks too, it outlives any holder; while it holds, no byte goes out.
    bool awaitValue_ = false;
};
