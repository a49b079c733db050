#include "link/EcuLink.h"

#include "link/PortOpenFailure.h"
#include "link/UnitIdScan.h"

#include <QTimer>

namespace {
constexpr int kPathAccessError = 75;
// Shut-down waits at most this long for the chain to end and the unit to answer the stop,
// so that the program is gone within 5 s of its close.
constexpr int kShutDownWaitMs = 4500;
} // namespace

// Not a delegating constructor: its argument, the link's own settings, does not exist before it runs.
EcuLink::EcuLink(QObject *parent) : QObject(parent), settings_(ownSettings_)
{
    wireParts();
}

EcuLink::EcuLink(LinkSettings &settings, QObject *parent) : QObject(parent), settings_(settings)
{
    wireParts();
}

void EcuLink::wireParts()
{
    connect(&port_, &LinkPort::received, &exchange_, &LinkExchange::takeReceived);
    port_.setTailReader({
        [this] { return exchange_.mayReadTail(); },
        [this] { return receiver_.holdsWholeFrame(); },
        [this](QByteArray block) { exchange_.handleBlock(std::move(block)); },
    });
    // Queued: the reaction shows a message, which must not run inside the port's own error report.
    connect(&port_, &LinkPort::lineLost, this, [this] {
        if (port_.isOpen())
            return; // opened again meanwhile
        exchange_.lineLost();
        emit linkLost();
    }, Qt::QueuedConnection);
    connect(&exchange_, &LinkExchange::takingOver, this, &EcuLink::takingOver);
    connect(&exchange_, &LinkExchange::answerOverdue, this, &EcuLink::answerOverdue);
    connect(&exchange_, &LinkExchange::connectEnded, this, &EcuLink::connectEnded);
    connect(&exchange_, &LinkExchange::ignitionCycleNeeded, this, [this] {
        const bool closing = exchange_.settling() || exchange_.shuttingDown();
        emit ignitionCycleNeeded();
        // Connect and a close ask at the port's next opening; a window's end asks now.
        if (!closing)
            QTimer::singleShot(0, this, [this] {
                if (exchange_.unitMayAwaitValue() && !exchange_.settling() && !exchange_.shuttingDown())
                    confirmIgnitionCycle([](bool) {});
            });
    });
}

void EcuLink::openPort(std::function<void(bool opened)> done)
{
    // The program is closing: no port opens again, so nothing that was waiting to run (a
    // scan, a connect) can send a byte after the main window's close.
    if (exchange_.shuttingDown())
        return done(false);
    closePort([this, done = std::move(done)] {
        confirmIgnitionCycle([this, done](bool usable) {
            if (!usable || exchange_.shuttingDown())
                return done(false);
            if (const CommPort::OpenResult result = port_.openFromSettings(settings_); !result.opened()) {
                tell({portOpenFailureText(result, port().portNumber()), msgbox::Icon::None});
                return done(false);
            }
            ++openings_;
            exchange_.portOpened();
            openDebugLogIfWanted();
            done(true);
        });
    });
}

CommPort::OpenResult EcuLink::openScanned(int number, const QString &settings)
{
    const CommPort::OpenResult result = port_.openNumbered(number, settings);
    if (result.opened()) {
        ++openings_;
        exchange_.portOpenedForScan();
    }
    return result;
}

void EcuLink::discardInput()
{
    port_.flushInput();
    exchange_.inputFlushed();
}

void EcuLink::discardWakeUpAnswers()
{
    if (port_.bytesAvailable() > 0)
        exchange_.unitAnswered();
    discardInput();
}

void EcuLink::openDebugLogIfWanted(bool report)
{
    if (port_.openDebugLogIfWanted(settings_, report) == LinkPort::LogOpening::Failed && report)
        tell({unexpectedErrorText(kPathAccessError), msgbox::Icon::None});
}

void EcuLink::closePort(std::function<void()> done, int limitMs)
{
    // Whoever was told first of the same end may have opened the port again for its own
    // exchange (Connect, the unit-id scan): that opening is not this close's to end.
    auto close = [this, opening = openings_, done = std::move(done)](bool) {
        if (opening != openings_) {
            if (done)
                done();
            return;
        }
        exchange_.cancelEnd();
        if (port_.isOpen()) {
            exchange_.rest();
            port_.close();
            exchange_.portClosed();
        }
        if (done)
            done();
    };
    if (port_.isOpen())
        exchange_.settle(limitMs, std::move(close));
    else
        close(true);
}

void EcuLink::confirmIgnitionCycle(std::function<void(bool usable)> done)
{
    if (!exchange_.ignitionCycleDue())
        return done(true);
    if (exchange_.shuttingDown())
        return done(false);
    ignitionWaiters_.push_back(std::move(done));
    if (ignitionWaiters_.size() == 1)
        emit ignitionQuestion();
}

void EcuLink::answerIgnitionQuestion(bool confirmed)
{
    const auto waiters = std::exchange(ignitionWaiters_, {});
    if (waiters.empty())
        return;
    if (confirmed) {
        exchange_.ignitionCycled();
        emit ignitionCycleDone();
    }
    for (const auto &waiter : waiters)
        waiter(confirmed);
}

void EcuLink::shutDown(std::function<void()> done)
{
    if (done)
        shutDownWaiters_.push_back(std::move(done));
    if (exchange_.closedForGood())
        return finishShutDown();
    if (exchange_.shuttingDown())
        return; // the shut-down under way tells every waiter
    exchange_.beginShutDown();
    answerIgnitionQuestion(false); // nothing is asked of a closing program
    if (port_.isOpen())
        exchange_.settle(kShutDownWaitMs, [this](bool) { finishShutDown(); });
    else
        finishShutDown();
}

void EcuLink::finishShutDown()
{
    exchange_.cancelEnd();
    exchange_.rest();
    // Nothing goes out after the close, whatever was waiting to run (a scan, a connect).
    exchange_.closeForGood();
    port_.close();
    exchange_.portClosed();
    for (const auto &waiter : std::exchange(shutDownWaiters_, {}))
        waiter();
}

void EcuLink::stepProgress()
{
    progCount_ += 5;
    if (progCount_ > 100)
        progCount_ = 0;
    emit progressChanged(progCount_);
}

void EcuLink::recordRequestList(const std::vector<std::uint8_t> &list)
{
    if (port_.debugLog().isOpen())
        port_.debugLog().writeRequestList(list);
}

ReceiveState EcuLink::chainState() const
{
    const auto restarted = exchange_.streamRequest().state();
    return StreamRequest::restarting(receiver_.state()) && restarted ? *restarted : receiver_.state();
}

std::optional<QByteArray> EcuLink::streamFrame(const QByteArray &block, int expectedCount, int maxCount)
{
    auto frame = receiver_.streamFrame(block, expectedCount, maxCount, port_.tailQuiet());
    if (receiver_.doubtLasted())
        restart_.restart();
    return frame;
}

void EcuLink::afterConnectEnds(QObject *context, std::function<void()> then)
{
    connect(this, &EcuLink::connectEnded, context, std::move(then),
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

std::shared_ptr<UnitIdScan> EcuLink::newUnitIdScan(MainView *view)
{
    return std::make_shared<UnitIdScan>(*this, view);
}
