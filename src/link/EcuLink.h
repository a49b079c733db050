#pragma once
#include "link/DebugLog.h"
#include "link/FrameStream.h"
#include "link/StreamWatch.h"
#include "link/UnitExpectation.h"
#include "link/ReceiveDispatcher.h"
#include "platform/CommPort.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The frames of a stream being stopped: `frameBytes` a frame (header included), and
// how many bytes of the frame in flight the program has already seen. A stop answer
// can only stand where a frame would begin.
struct StreamGrid {
    int frameBytes = 0; // 0: not known
    int seen = 0;
};

// The one serial link to the engine, HICAS and air-bag units: the port, the
// receive state, the one-byte command operations, the activity count and the
// debug log. Every received block goes to the handler of the current state.
//
// The link owns its state: windows ask (start a chain, stop its stream, end it,
// switch the stream between showing and logging) and the link decides what may
// be sent in the state it is in. Every byte goes out through write(), which asks the
// unit expectation: where a unit may wait for an argument, only the user's own planned
// argument goes out. Every stop goes through stopStream(), every end through
// endChain(): the link itself completes an exchange under way from its plan, never
// the chain's handlers, and an end has one completion that every waiter sees.
class EcuLink : public QObject {
    Q_OBJECT
public:
    // What the unit does while the link is in a receive state.
    enum class StateKind {
        Awaiting,  // the program waits for an answer that completes an exchange
        Streaming, // the unit sends frames until 0x30
        Resting,   // nothing is awaited
    };
    using FrameGrid = StreamGrid;
    // The link's own states, shared by every chain: the stop answer that leads back
    // to the idle stream, and a stopped line where nothing is awaited.
    static constexpr std::int16_t kIdleEntry = 158;
    static constexpr std::int16_t kStopped = 8;
    // An awaited answer that has not come this long after the byte that asks for it is overdue.
    static constexpr int kAnswerOverdueMs = 2000;

    explicit EcuLink(QObject *parent = nullptr);

    CommPort &port() { return port_; }
    ReceiveDispatcher &dispatcher() { return dispatcher_; }
    DebugLog &debugLog() { return debugLog_; }

    // The receive state: which handler the next block goes to.
    void setState(int state) { state_ = std::int16_t(state); }
    // Where a chain that walks a list (registers, addresses, probe records) stands in it.
    std::uint8_t listIndex() const { return listIndex_; }
    void setListIndex(int index) { listIndex_ = std::uint8_t(index); }
    // The fault codes a chain decodes (cell 0 the count, then the codes).
    std::array<std::uint8_t, 256> &codeBuffer() { return codeBuffer_; }
    // The memory read command of the read under way, taken from the settings when it started
    // (0: none set, the settings or the built-in 0xC9 are read afresh).
    std::uint8_t memoryReadCommand() const { return memoryReadCommand_; }
    void setMemoryReadCommand(std::uint8_t command) { memoryReadCommand_ = command; }

    // Closes, configures from the settings and opens the port, then the debug log
    // when wanted. Shows the message of a failure; false when the port did not open.
    bool openPort();
    // Ends the exchange under way the safe way (see settle), then closes the port, when it is open.
    void closePort(int limitMs = kNoLimit);
    // Ends whatever chain runs the safe way and leaves a unit that was selected on this port
    // stopped, waiting for it (at most `limitMs` when that is not kNoLimit; shut-down ends any
    // wait). Where an answer never comes that tells whether the unit waits for an argument,
    // the wait goes on: any byte sent then could be taken for that argument. A line on which
    // no unit has answered since its last wake-up gets nothing. True when the link ended at
    // rest; false when the wait was cut short and the unit may still wait for an argument.
    bool settle(int limitMs = kNoLimit);
    static constexpr int kNoLimit = -1;
    // A wake-up begins: no unit is selected until one answers.
    void wakeUpStarted()
    {
        selected_ = false;
        awaitingConnect_ = false;
    }
    // True once a unit has answered since the port opened or the last wake-up began.
    bool unitSelected() const { return selected_; }
    // Threshold, read length 0, state, then the one byte. A command that takes arguments
    // names them (the user's register, address bytes, test code and value): they are the
    // only bytes that may follow it. During a stop or an end the byte waits until the link
    // is at rest; while Connect or a close hands the link over, a window's byte is refused.
    void sendData(std::uint8_t commandByte, std::uint8_t nextState, std::uint8_t threshold,
                  std::vector<std::uint8_t> arguments = {});
    // Writes one byte as it stands (wake-up and step procedures set state and threshold themselves).
    // Its answer is awaited from then on, unless the link rests. False when it did not go out.
    bool sendByte(std::uint8_t byte);
    // The one place a byte goes to the port: refused where the unit may wait for an argument
    // that this byte is not, after the program's close, and until the user confirms an
    // ignition cycle the link asked for.
    bool write(std::uint8_t byte);
    // A wake-up's byte (Connect, the unit-id scan): refused once the program is closing.
    bool writeWakeUp(std::uint8_t byte);
    const UnitExpectation &expectation() const { return expect_; }
    // True while the unit may still wait for a value that the program could not send safely:
    // nothing goes to the port until the user confirms that the ignition was switched off and on.
    bool unitMayAwaitValue() const { return awaitValue_; }
    // Asks the user to switch the ignition off and on; true when nothing stands in the way of
    // using the port (confirmed, or no such wait).
    bool confirmIgnitionCycle();
    // True from an ignition cycle confirmed outside Connect, or from the end of a unit-id scan,
    // until the next wake-up: windows' requests are refused; only Connect brings a unit back.
    bool awaitingConnect() const { return awaitingConnect_; }
    // The unit-id scan has run: its bursts have left the units as they left them, and the
    // windows whose work it ended must not command them; only Connect brings a unit back.
    void scanDone() { awaitingConnect_ = true; }
    // True while Connect or a close ends the exchange to take the link over, and while Connect
    // wakes and identifies its unit: windows' requests are refused (the chains' own go on).
    bool handingOver() const { return handingOver_ || connecting_; }
    // Connect owns the link from its press until its unit's idle stream runs (or the line is lost).
    void beginConnect() { connecting_ = true; }
    void connectDone() { connecting_ = false; }
    bool connectUnderWay() const { return connecting_; }
    // Connect's unit stopped answering before it was identified: the exchange under way ends
    // the safe way, then `done` runs, told whether a unit had answered since the wake-up.
    // Where no byte is safe, the ignition question comes instead and `done` does not run.
    void abandonConnect(std::function<void(bool unitAnswered)> done);
    // The answer to a byte written straight to the port (a wake-up) is awaited from now on.
    void awaitAnswer();
    // True while an awaited answer is overdue (answerOverdue told so).
    bool overdue() const { return overdue_; }
    void startData();
    // The stream's frames across blocks: the last whole frame the block completed.
    // Every 0xF0 starts a new stream, so nothing of an earlier one is kept.
    std::optional<QByteArray> streamFrame(const QByteArray &block, int expectedCount = -1, int maxCount = 255)
    {
        auto frame = frames_.take(block, expectedCount, maxCount, tailQuiet_);
        streamWatch_.blockRead(frame.has_value());
        return frame;
    }
    // Tells when the running stream stops bringing frames.
    StreamWatch &streamWatch() { return streamWatch_; }
    // kStopped, 0x30, a 100 ms wait, then a flush.
    void stopData();

    void setStateKind(std::initializer_list<int> states, StateKind kind);
    // Streams whose last bytes are read once the line has gone quiet, even short of the read
    // threshold: the last frame before a pause is shown and logged, not left in the device.
    void readTailsIn(std::initializer_list<int> states);
    StateKind stateKind(int state) const;
    std::int16_t state() const { return state_; }

    // Stops the running stream with 0x30; the handler of `answered` then gets the stop
    // answer 0xCF, once the stream has really stopped: 0xCF as the last byte received
    // (where a frame would begin, when the grid is known) and a quiet line after it.
    // A stop answer that never comes is asked for again, twice.
    void stopStream(int answered, FrameGrid grid = {});
    // Ends whatever chain runs, the one safe way: an exchange whose unit may wait for an
    // argument completes with the planned arguments (the user's own), each after the answer
    // to the byte before it or a bounded wait for it; where the next one is a command byte
    // and the unit may not be waiting for it, nothing goes out and the user is asked for an
    // ignition cycle. A stream is stopped as stopStream does. Then `then` runs; without one
    // the link returns to the idle stream. Asked while an end runs, it follows that end.
    void endChain(std::function<void()> then = {});
    // The same, with the stop's answer going to the handler of `answered`, as stopStream does.
    void endChainInto(int answered);
    // Shut-down: ends the chain the safe way (waiting for it, within a bound), then stops
    // the unit and closes the port. Ends a settle that waits meanwhile.
    void shutDown();
    bool shuttingDown() const { return shuttingDown_; }
    // Leaves a chain that broke (a missing or wrong echo): ends it as endChain does, the
    // stop repeated until the unit answers it as a stop; then `then`.
    void abandonChain(std::function<void()> then = {});
    // Whether a unit takes `byte` for a command when it waits for none (the memory-read
    // command byte included, and 0xFF, which begins a wake-up).
    bool isCommandByte(std::uint8_t byte) const;
    // The idle stream again: stop, then the part-number stream.
    void returnToIdle() { stopStream(kIdleEntry); }
    // True while an end or a stop is under way.
    bool ending() const { return ending_ || stop_.active; }
    // Switches between two streams of the same frames (showing, logging): only while
    // the link is in `from`; true when it switched.
    bool switchStream(int from, int to);
    // One byte's time on the wire at the port's speed (10 bits), in microseconds.
    int byteTimeUs() const;
    // Also notes, for the answer watch, that a handler recognised its answer.
    static bool echoFound(const QByteArray &receivedBlock, std::uint8_t expected);
    void stepProgress();
    int progress() const { return progCount_; }

    // Opens the debug log when the setting asks for it and none was opened this
    // run; shows the failure message when `report` (the port scan reports nothing).
    // Called after a port has opened.
    void openDebugLogIfWanted(bool report = true);
    // The request-list record, when the debug log is open.
    void recordRequestList(const std::vector<std::uint8_t> &list);
    // Where the debug log goes (tests point it elsewhere).
    void setDebugFolder(const QString &folder) { debugFolder_ = folder; }

    // The port's receive event: read the block, run the state's handler, record the block.
    void onEcuPortReceive();
    // The same for a block in hand.
    void handleBlock(QByteArray block);

signals:
    void progressChanged(int value);
    // An end stopped short: the unit may still wait for a value (see unitMayAwaitValue).
    void ignitionCycleNeeded();
    // The user confirmed the ignition cycle: the port may be used again.
    void ignitionCycleDone();
    // Connect, the unit-id scan or a close takes the link over: every window's exchange ends
    // here, and a window's request is refused until a unit is connected again.
    void takingOver();
    // An awaited answer is overdue (true): the link keeps waiting for it. False when the
    // unit has answered after all, or the wait was ended (a stop, a close, a connect).
    void answerOverdue(bool overdue);
    // The line failed and the port was closed (a pulled adapter): nothing more can be
    // sent or received until the port is opened again.
    void linkLost();

private:
    struct Stop {
        bool active = false;
        bool argumentEchoes = false; // 0x30 may be taken as an argument and echoed
        int answered = 0;
        std::function<void()> then;
        FrameGrid grid;
        std::int64_t position = 0; // bytes seen since the frame boundary of the grid
        std::uint8_t last = 0;
        bool lastOnGrid = false;
        int retries = 0;
        QElapsedTimer clock; // since the last 0x30 went out
    };
    void showOpenFailure(const CommPort::OpenResult &result);
    void beginStop(bool argumentEchoes, int answered, std::function<void()> then, FrameGrid grid);
    void stopBlock(const QByteArray &block);
    void lineQuiet();
    void stopSilent();
    // The line has been quiet a while in a stream that reads its tail: the bytes left in the
    // device short of the threshold are read now.
    void watchTail();
    void readTail();
    // Takes what the device holds before a "no answer" decision; true when there was something.
    bool takeHeldBytes();
    void takeDuringEnd(const QByteArray &block);
    void endWith(int answered, std::function<void()> then, bool fromLink = false);
    // The next step of an end: wait (bounded) for the answer to the last byte, send the
    // next planned argument, or stop.
    void beginEnd(int answered, std::function<void()> then);
    void advanceEnd();
    void finishEndWithStop();
    // The end cannot go on safely: nothing more goes out until the user confirms an ignition cycle.
    void endAtUnknownArgument();
    void setAwaitValue(bool awaits);
    std::uint8_t memoryReadByte() const;
    void cancelEnd();
    void dispatchNow(int state, QByteArray block);
    // Runs the state's handler; an answer it recognised (or any block of a stream) ends
    // the wait for it, unless the handler sent the next byte (whose answer is awaited next).
    void dispatchWatched(int state, QByteArray &block);
    void answered();
    // Writes a stop again without restarting the wait for its answer.
    void repeatStop();

    Stop stop_;
    QTimer quiet_;
    QTimer silent_;
    QTimer endWatch_;
    QElapsedTimer endClock_; // since the last byte the end waits on went out
    QTimer answerWatch_;
    QTimer tailWatch_;
    int tailHeld_ = -1; // the bytes the device held at the last look, -1: not looked yet
    bool tailQuiet_ = false;  // the block in hand is what the line left before it went quiet
    bool tailLooked_ = false; // the quiet line was looked at since the last block
    std::unordered_set<int> tailStates_;
    bool overdue_ = false;
    int answerEpoch_ = 0; // moves on whenever an answer is awaited afresh or has come
    bool refusedUncertain_ = false; // the last byte refused was planned, but not safe where the unit may be
    int sent_ = 0; // bytes written, to tell whether a handler sent one
    bool ending_ = false;
    bool selected_ = false;
    bool shuttingDown_ = false;
    bool closedForGood_ = false; // the program closed: nothing more goes out
    bool handingOver_ = false;
    bool connecting_ = false;
    // A request from a window (not from a chain's handler) while Connect or a close owns the link.
    // Also while no byte may go out (a unit may wait for a value), or every unit sleeps until Connect.
    bool refusesWindows() const
    {
        return handingOver_ || (connecting_ && !inHandler_) || awaitValue_ || awaitingConnect_;
    }
    bool awaitingConnect_ = false;
    bool awaitValue_ = false;
    bool askingIgnition_ = false;
    std::vector<std::function<void()>> endThens_; // every waiter's completion, in order
    int endAnswered_ = kIdleEntry;
    std::unordered_map<int, StateKind> kinds_;
    UnitExpectation expect_{[this](std::uint8_t b) { return isCommandByte(b); }};

    std::int16_t state_ = 0;
    std::uint8_t memoryReadCommand_ = 0;
    std::uint8_t listIndex_ = 0;
    std::array<std::uint8_t, 256> codeBuffer_{};
    CommPort port_;
    ReceiveDispatcher dispatcher_;
    DebugLog debugLog_;
    frames::FrameStream frames_;
    StreamWatch streamWatch_{[this] { return stateKind(state_) == StateKind::Streaming; }};
    QString debugFolder_;
    int progCount_ = 0;
    bool inHandler_ = false;
};
