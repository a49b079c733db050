#pragma once
#include "link/ChainContext.h"
#include "link/DebugLog.h"
#include "link/LinkExchange.h"
#include "link/LinkNotice.h"
#include "link/LinkPort.h"
#include "link/LinkReceiver.h"
#include "link/ReceiveDispatcher.h"
#include "link/StreamRestart.h"
#include "link/StreamWatch.h"
#include "link/UnitExpectation.h"
#include "platform/CommPort.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// The one serial link to the engine, HICAS and air-bag units, as the windows and the chains
// see it. It is made of three parts, each readable alone: the port with its tail and debug log
// (LinkPort), the receive state with its handlers (LinkReceiver) and the exchange with the unit
// (LinkExchange: the one write path, the overdue watch, the stop, the end and the settling),
// with the chains' own scratch data beside them (ChainContext).
//
// The link owns its state: windows ask (start a chain, stop its stream, end it,
// switch the stream between showing and logging) and the link decides what may
// be sent in the state it is in. Every byte goes out through the exchange's write(), which
// asks the unit expectation: where a unit may wait for an argument, only the user's own
// planned argument goes out. Every stop of a stream goes through stopStream(), every end
// through endChain(): the link itself completes an exchange under way from its plan, never
// the chain's handlers, and an end has one completion that every waiter sees. (The register
// probe at Connect ends each register's request with a 0x30 of its own, a step of the
// request like any other: no stream runs there, and its answer leads to the probe's next state.)
class EcuLink : public QObject {
    Q_OBJECT
public:
    using StateKind = LinkReceiver::StateKind;
    using FrameGrid = StreamGrid;
    using enum LinkExchange::Step;
    static constexpr int kAnswerOverdueMs = LinkExchange::kAnswerOverdueMs;
    static constexpr int kNoLimit = LinkExchange::kNoLimit;

    // The link runs on the settings it is given (loaded again whenever it opens the port), or
    // on its own.
    explicit EcuLink(QObject *parent = nullptr);
    explicit EcuLink(LinkSettings &settings, QObject *parent = nullptr);
    LinkSettings &settings() { return settings_; }

    // The port as it stands (open, number, settings, threshold): its bytes go only through the link.
    const CommPort &port() const { return port_.port(); }
    // The receive threshold for the next blocks (a wake-up's own steps set it themselves).
    void setReadThreshold(int threshold) { port_.setReadThreshold(threshold); }
    // Throws away what the device holds unread (a wake-up's stale answers).
    void discardInput();
    // The same after a wake-up whose answers nobody reads: a unit that answered is awake on the line.
    void discardWakeUpAnswers();
    // What the device holds, taken past the receive states: a wake-up that tests its answer
    // itself (answerHeard) after its wait. The expectation reads it as any block.
    void takeInput() { exchange_.takeAside(port_.readAll()); }
    ReceiveDispatcher &dispatcher() { return receiver_.dispatcher(); }
    DebugLog &debugLog() { return port_.debugLog(); }
    ChainContext &chain() { return chain_; }
    const ChainContext &chain() const { return chain_; }

    // The receive state: which handler the next block goes to.
    void setState(ReceiveState state) { receiver_.setState(state); }
    ReceiveState state() const { return receiver_.state(); }
    // The state that stands for the chain under way: while the link starts a stream afresh
    // (its stop, then its request), the state of the stream it restarts, so that the window
    // of that stream ends it as it ends its own chain; otherwise the receive state.
    ReceiveState chainState() const
    {
        const auto restarted = exchange_.streamRequest().state();
        return StreamRequest::restarting(receiver_.state()) && restarted ? *restarted : receiver_.state();
    }
    void setStateKind(std::initializer_list<ReceiveState> states, StateKind kind)
    {
        receiver_.setStateKind(states, kind);
    }
    StateKind stateKind(ReceiveState state) const { return receiver_.stateKind(state); }
    // Streams whose last bytes are read once the line has gone quiet, even short of the read
    // threshold: the last frame before a pause is shown and logged, not left in the device.
    void readTailsIn(std::initializer_list<ReceiveState> states) { receiver_.readTailsIn(states); }

    // Closes, configures from the settings and opens the port, then the debug log when
    // wanted; then `done(opened)`. Tells the failure (notice); not opened when the port did
    // not open, the ignition question was declined, or the program is closing.
    void openPort(std::function<void(bool opened)> done);
    // Port `number` for the port scan, with the line settings `settings` ("9600,N,8,1").
    CommPort::OpenResult openScanned(int number, const QString &settings);
    // Ends the exchange under way the safe way (see settle), then closes the port, when it is
    // open; then `done`. A port opened again before the end completed (by whoever was told of
    // it first) stays open.
    void closePort(std::function<void()> done = {}, int limitMs = kNoLimit);
    // Ends whatever chain runs the safe way and leaves a unit that was selected on this port
    // stopped, then `done(atRest)`; it never waits: the end's own completion, or its limit
    // (`limitMs` when that is not kNoLimit), tells. Shut-down ends any settle it did not start
    // within its own limit. Where the answer that tells whether the unit waits for an argument
    // has not come 2 s after the byte that asks for it, the end stops there: nothing more goes
    // out (any byte could be taken for that argument) and the ignition question comes. A line
    // on which no unit has answered since its last wake-up gets nothing. `atRest` is true when
    // the link ended at rest; false when the wait was cut short or the end stopped where the
    // unit may still wait for an argument. Runs at once when there is nothing to end.
    void settle(int limitMs, std::function<void(bool atRest)> done) { exchange_.settle(limitMs, std::move(done)); }
    // A wake-up begins: no unit is selected until one answers.
    void wakeUpStarted() { exchange_.wakeUpStarted(); }
    // True once a unit has answered since the port opened or the last wake-up began.
    bool unitSelected() const { return exchange_.unitSelected(); }
    // Threshold, read length 0, state, then the one byte. A command that takes arguments
    // names them (the user's register, address bytes, test code and value): they are the
    // only bytes that may follow it. During a stop or an end the byte waits until the link
    // is at rest; while Connect or a close hands the link over, a window's byte is refused.
    void sendData(std::uint8_t commandByte, ReceiveState nextState, std::uint8_t threshold,
                  std::vector<std::uint8_t> arguments = {})
    {
        exchange_.sendData(commandByte, nextState, threshold, std::move(arguments));
    }
    // A wake-up's byte (Connect, the unit-id scan): refused once the program is closing.
    bool writeWakeUp(std::uint8_t byte) { return exchange_.writeWakeUp(byte); }
    const UnitExpectation &expectation() const { return exchange_.expectation(); }
    // True while the unit may still wait for a value that the program could not send safely:
    // nothing goes to the port until the user confirms that the ignition was switched off and on.
    bool unitMayAwaitValue() const { return exchange_.unitMayAwaitValue(); }
    // Asks the user to switch the ignition off and on (ignitionQuestion), then `done(usable)`:
    // true when nothing stands in the way of using the port (confirmed, or no such wait).
    // Asked while the question is open, it waits for the same answer.
    void confirmIgnitionCycle(std::function<void(bool usable)> done);
    // The user's answer to the ignition question: OK confirms the ignition cycle.
    void answerIgnitionQuestion(bool confirmed);
    bool ignitionQuestionOpen() const { return !ignitionWaiters_.empty(); }
    // True from an ignition cycle confirmed outside Connect, or from the end of a unit-id scan,
    // until the next wake-up: windows' requests are refused; only Connect brings a unit back.
    bool awaitingConnect() const { return exchange_.awaitingConnect(); }
    // The unit-id scan has run: its bursts have left the units as they left them, and the
    // windows whose work it ended must not command them; only Connect brings a unit back.
    void scanDone() { exchange_.scanDone(); }
    // True while Connect or a close ends the exchange to take the link over, and while Connect
    // wakes and identifies its unit: windows' requests are refused (the chains' own go on).
    bool handingOver() const { return exchange_.handingOver(); }
    // Connect owns the link from its press until its unit's idle stream runs (or the line is lost).
    void beginConnect() { exchange_.beginConnect(); }
    void connectDone() { exchange_.connectDone(); }
    bool connectUnderWay() const { return exchange_.connectUnderWay(); }
    // The link's state as one name (see LinkExchange::State).
    LinkExchange::State linkState() const { return exchange_.state(); }
    // Connect's unit stopped answering before it was identified: the exchange under way ends
    // the safe way, then `done` runs, told whether a unit had answered since the wake-up.
    // Where no byte is safe, the ignition question comes instead and `done` does not run.
    void abandonConnect(std::function<void(bool unitAnswered)> done) { exchange_.abandonConnect(std::move(done)); }
    // A stop sent as a step of a chain (the register probe's) is asked once more; false when it did not go out.
    bool askStopAgain() { return exchange_.askStopAgain(); }
    // The answer to a byte written straight to the port (a wake-up) is awaited from now on.
    void awaitAnswer() { exchange_.awaitAnswer(); }
    // True while an awaited answer is overdue (answerOverdue told so).
    bool overdue() const { return exchange_.overdue(); }
    // Asks for the stream of the state set; refused while a close hands the link over or the
    // program closes. False when it did not go out.
    bool startData() { return exchange_.startStream(); }
    // The stream's frames across blocks: the last whole frame the block proved.
    // Every 0xF0 starts a new stream, so nothing of an earlier one is kept. Where the
    // reader stays in doubt about the unit's grid for a second (two chains of headers
    // hold), the link starts the stream afresh: its stop, then the same request, whose
    // stream's first frame is certain.
    std::optional<QByteArray> streamFrame(const QByteArray &block, int expectedCount = -1, int maxCount = 255)
    {
        auto frame = receiver_.streamFrame(block, expectedCount, maxCount, port_.tailQuiet());
        if (receiver_.doubtLasted())
            restart_.restart();
        return frame;
    }
    // How often a stream was started afresh, this run.
    int streamRestarts() const { return restart_.restarts(); }
    // Starts the running stream afresh now, as a lasting doubt does (a test's way into the
    // restart's states); nothing where no stream of a seen request runs.
    void restartStream() { restart_.restart(); }
    // How often the chain of headers of a stream broke, this run.
    std::int64_t streamBreaks() const { return receiver_.streamBreaks(); }
    // Tells when the running stream stops bringing frames.
    StreamWatch &streamWatch() { return receiver_.streamWatch(); }

    // Stops the running stream with 0x30; the handler of `answered` then gets the stop
    // answer 0xCF, once the stream has really stopped: 0xCF as the last byte received
    // (where a frame would begin, when the grid is known) and a quiet line after it.
    // A stop answer that never comes is asked for again, twice.
    void stopStream(ReceiveState answered, FrameGrid grid = {}) { exchange_.stopStream(answered, grid); }
    // Ends whatever chain runs, the one safe way: an exchange whose unit may wait for an
    // argument completes with the planned arguments (the user's own), each after the answer
    // to the byte before it or a bounded wait for it; where the next one is a command byte
    // and the unit may not be waiting for it, nothing goes out and the user is asked for an
    // ignition cycle. A stream is stopped as stopStream does. Then `then` runs; without one
    // the link returns to the idle stream. Asked while an end runs, it follows that end.
    void endChain(std::function<void()> then = {})
    {
        const ReceiveState answered = then ? ReceiveState() : kIdleEntry;
        exchange_.endWith(answered, std::move(then));
    }
    // The same, with the stop's answer going to the handler of `answered`, as stopStream does.
    void endChainInto(ReceiveState answered) { exchange_.endWith(answered, {}); }
    // Shut-down: ends the chain the safe way (within a bound), then stops the unit and closes
    // the port for good; then `done`. Ends a settle that waits meanwhile, and answers an open
    // ignition question no. Asked again, it starts nothing: `done` runs with the first one's end.
    void shutDown(std::function<void()> done = {});
    bool shuttingDown() const { return exchange_.shuttingDown(); }
    // Leaves a chain that broke (a missing or wrong echo): ends it as endChain does, the
    // stop repeated until the unit answers it as a stop; then `then`.
    void abandonChain(std::function<void()> then = {}) { exchange_.abandonChain(std::move(then)); }
    // Whether a unit takes `byte` for a command when it waits for none (the memory-read
    // command byte included, and 0xFF, which begins a wake-up).
    bool isCommandByte(std::uint8_t byte) const { return exchange_.isCommandByte(byte); }
    // The idle stream again: stop, then the part-number stream.
    void returnToIdle() { stopStream(kIdleEntry); }
    // True while an end or a stop is under way.
    bool ending() const { return exchange_.ending(); }
    // Switches between two streams of the same frames (showing, logging): only while
    // the link is in `from`; true when it switched.
    bool switchStream(ReceiveState from, ReceiveState to) { return exchange_.switchStream(from, to); }
    // Whether the block in hand brought `expected` as the answer to the last byte sent. An answer
    // stands where the unit expectation takes it: the first byte after the write, a repeat of
    // the answer before skipped; a stream's stop is answered once the link has seen it stop. A
    // handler that heard the answer it awaited says so in its return (Heard::Answer), which
    // ends the wait for it.
    bool answerHeard(std::uint8_t expected) const { return exchange_.answerHeard(expected); }
    // The answer to the last byte sent, whatever it is, when the block in hand brought one.
    std::optional<std::uint8_t> answerInBlock() const { return exchange_.answerInBlock(); }
    using Heard = ReceiveDispatcher::Heard;
    static Heard heard(bool answer) { return ReceiveDispatcher::heard(answer); }
    void stepProgress();
    int progress() const { return progCount_; }

    // Opens the debug log when the setting asks for it and none was opened this
    // run; tells the failure when `report` (the port scan reports nothing).
    // Called after a port has opened.
    void openDebugLogIfWanted(bool report = true);
    // The request-list record, when the debug log is open.
    void recordRequestList(const std::vector<std::uint8_t> &list);
    // Where the debug log goes (tests point it elsewhere).
    void setDebugFolder(const QString &folder) { port_.setDebugFolder(folder); }

    // Something the user must be told, from the link or Connect: emitted as notice.
    void tell(const LinkNotice &what) { emit notice(what); }

    // A block in hand, as if the port had received it.
    void handleBlock(QByteArray block) { exchange_.handleBlock(std::move(block)); }

signals:
    void progressChanged(int value);
    // The user must be told this (the application shows it).
    void notice(const LinkNotice &notice);
    // An end stopped short: the unit may still wait for a value (see unitMayAwaitValue).
    void ignitionCycleNeeded();
    // The user confirmed the ignition cycle: the port may be used again.
    void ignitionCycleDone();
    // The user must be asked to switch the ignition off and on (the application asks, with
    // Cancel as the default, and answers through answerIgnitionQuestion).
    void ignitionQuestion();
    // Connect, the unit-id scan or a close takes the link over: every window's exchange ends
    // here, and a window's request is refused until a unit is connected again.
    void takingOver();
    // An awaited answer is overdue (true): the link keeps waiting for it. False when the
    // unit has answered after all, or the wait was ended (a stop, a close, a connect).
    void answerOverdue(bool overdue);
    // Connect (or the unit-id scan) no longer owns the link: its unit is identified, or it ended.
    void connectEnded();
    // The line failed and the port was closed (a pulled adapter): nothing more can be
    // sent or received until the port is opened again.
    void linkLost();

private:
    void wireParts();
    void finishShutDown();

    LinkSettings ownSettings_;
    LinkSettings &settings_;
    LinkPort port_;
    LinkReceiver receiver_;
    ChainContext chain_;
    LinkExchange exchange_{port_, receiver_, chain_, settings_};
    StreamRestart restart_{exchange_, receiver_, port_};
    int progCount_ = 0;
    int openings_ = 0; // counts the port's openings: a close asked before one leaves it alone
    std::vector<std::function<void(bool usable)>> ignitionWaiters_; // the ignition question is open
    std::vector<std::function<void()>> shutDownWaiters_;
};
