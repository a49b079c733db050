#pragma once
#include "link/ChainContext.h"
#include "link/ChainExchange.h"
#include "link/ConnectAndScan.h"
#include "link/DebugLog.h"
#include "link/LinkExchange.h"
#include "link/LinkNotice.h"
#include "link/LinkPort.h"
#include "link/LinkReceiver.h"
#include "link/LinkStatus.h"
#include "link/LinkUpkeep.h"
#include "link/ReceiveDispatcher.h"
#include "link/StreamRestart.h"
#include "link/StreamWatch.h"
#include "link/UnitExpectation.h"
#include "platform/CommPort.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The one serial link to the engine, HICAS and air-bag units, as the windows and the chains
// see it. It is made of three parts, each readable alone: the port with its tail and debug log
// (LinkPort), the receive state with its handlers (LinkReceiver) and the exchange with the unit
// (LinkExchange: the one write path, the overdue watch, the stop, the end and the settling),
// with the chains' own scratch data beside them (ChainContext). Whoever uses the link gets only
// what it needs of it: a chain its exchange (ChainExchange), a window the chain it shows
// (ChainControl), the status bar the link's status (LinkStatus), the communication dialog
// Connect and the unit-id scan (ConnectAndScan), its owner the port's and the debug log's close
// and the ignition question's answer (LinkUpkeep); Connect and the scan themselves, which belong
// to the link, reach its parts.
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
class EcuLink : public QObject, public ChainExchange, public LinkStatus, public ConnectAndScan, public LinkUpkeep {
    Q_OBJECT
public:
    static constexpr int kAnswerOverdueMs = LinkExchange::kAnswerOverdueMs;
    static constexpr int kNoLimit = LinkExchange::kNoLimit;

    // The link runs on the settings it is given (loaded again whenever it opens the port), or
    // on its own.
    explicit EcuLink(QObject *parent = nullptr);
    explicit EcuLink(LinkSettings &settings, QObject *parent = nullptr);
    LinkSettings &settings() { return settings_; }

    // The link's parts, for Connect and the unit-id scan, which belong to the link, and for
    // tests: the port with its debug log, the exchange with the unit.
    LinkPort &linkPort() { return port_; }
    LinkExchange &exchange() { return exchange_; }

    // Closes, configures from the settings and opens the port, then the debug log when
    // wanted; then `done(opened)`. Tells the failure (notice); not opened when the port did
    // not open, the ignition question was declined, or the program is closing.
    void openPort(std::function<void(bool opened)> done);
    // Port `number` for the port scan, with the line settings `settings` ("9600,N,8,1").
    CommPort::OpenResult openScanned(int number, const QString &settings);
    // Opens the debug log when the setting asks for it and none was opened this
    // run; tells the failure when `report` (the port scan reports nothing).
    // Called after a port has opened.
    void openDebugLogIfWanted(bool report = true);
    // Throws away what the device holds unread (a wake-up's stale answers).
    void discardInput();
    // The same after a wake-up whose answers nobody reads: a unit that answered is awake on the line.
    void discardWakeUpAnswers();
    // Something the user must be told, from the link or Connect: emitted as notice.
    void tell(const LinkNotice &what) { emit notice(what); }

    // Asks the user to switch the ignition off and on (ignitionQuestion), then `done(usable)`:
    // true when nothing stands in the way of using the port (confirmed, or no such wait).
    // Asked while the question is open, it waits for the same answer.
    void confirmIgnitionCycle(std::function<void(bool usable)> done);
    // Shut-down: ends the chain the safe way (within a bound), then stops the unit and closes
    // the port for good; then `done`. Ends a settle that waits meanwhile, and answers an open
    // ignition question no. Asked again, it starts nothing: `done` runs with the first one's end.
    void shutDown(std::function<void()> done = {});

    // ChainExchange
    ReceiveStates &receiveStates() override { return receiver_; }
    ChainContext &chain() override { return chain_; }
    const ChainContext &chain() const override { return chain_; }
    void setState(ReceiveState state) override { receiver_.setState(state); }
    ReceiveState state() const override { return receiver_.state(); }
    ReceiveState chainState() const override;
    bool portOpen() const override { return port_.isOpen(); }
    int readThreshold() const override { return port_.readThreshold(); }
    void sendData(std::uint8_t commandByte, ReceiveState nextState, std::uint8_t threshold,
                  std::vector<std::uint8_t> arguments = {}) override
    {
        exchange_.sendData(commandByte, nextState, threshold, std::move(arguments));
    }
    bool answerHeard(std::uint8_t expected) const override { return exchange_.answerHeard(expected); }
    std::optional<std::uint8_t> answerInBlock() const override { return exchange_.answerInBlock(); }
    std::optional<QByteArray> streamFrame(const QByteArray &block, int expectedCount = -1, int maxCount = 255) override;
    void stopStream(ReceiveState answered, FrameGrid grid = {}) override { exchange_.stopStream(answered, grid); }
    void endChain(std::function<void()> then = {}) override
    {
        const ReceiveState answered = then ? ReceiveState() : kIdleEntry;
        exchange_.endWith(answered, std::move(then));
    }
    void endChainInto(ReceiveState answered) override { exchange_.endWith(answered, {}); }
    void abandonChain(std::function<void()> then = {}) override { exchange_.abandonChain(std::move(then)); }
    bool switchStream(ReceiveState from, ReceiveState to) override { return exchange_.switchStream(from, to); }
    bool ending() const override { return exchange_.ending(); }
    bool handingOver() const override { return exchange_.handingOver(); }
    void stepProgress() override;
    void recordRequestList(const std::vector<std::uint8_t> &list) override;

    // LinkStatus
    const CommPort &port() const override { return port_.port(); }
    bool overdue() const override { return exchange_.overdue(); }
    const StreamWatch &streamWatch() const override { return receiver_.streamWatch(); }
    bool unitMayAwaitValue() const override { return exchange_.unitMayAwaitValue(); }
    bool awaitingConnect() const override { return exchange_.awaitingConnect(); }

    // LinkUpkeep
    void closePort(std::function<void()> done = {}, int limitMs = kNoLimit) override;
    bool ignitionQuestionOpen() const override { return !ignitionWaiters_.empty(); }
    void answerIgnitionQuestion(bool confirmed) override;

    // ConnectAndScan
    bool connectUnderWay() const override { return exchange_.connectUnderWay(); }
    bool shuttingDown() const override { return exchange_.shuttingDown(); }
    void afterConnectEnds(QObject *context, std::function<void()> then) override;
    std::shared_ptr<UnitIdScan> newUnitIdScan(MainView *view) override;

    // How the stream fared this run (tests): how often it was started afresh, how often its
    // chain of headers broke; where the activity bar stands.
    int streamRestarts() const { return restart_.restarts(); }
    std::int64_t streamBreaks() const { return receiver_.streamBreaks(); }
    int progress() const { return progCount_; }
    // Starts the running stream afresh now, as a lasting doubt does (a test's way into the
    // restart's states); nothing where no stream of a seen request runs.
    void restartStream() { restart_.restart(); }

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
    // LinkUpkeep: the owner closes the debug log through it alone.
    void closeDebugLog() override { port_.debugLog().close(); }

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
