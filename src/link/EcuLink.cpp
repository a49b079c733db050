#include "link/EcuLink.h"

#include "common/Convert.h"
#include "common/Failure.h"
#include "common/ProgramTitle.h"
#include "common/UnreadableSettings.h"
#include "lang/Texts.h"
#include "link/PortOpenFailure.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {
constexpr int kPathAccessError = 75;
// How long an exchange may take to complete before it is abandoned, and a stop to be answered.
constexpr int kAnswerWaitMs = 600;
constexpr int kStopAnswerWaitMs = 1000;
constexpr int kStopRetries = 2;
// Shut-down waits at most this long for the chain to end and the unit to answer the stop,
// so that the program is gone within 5 s of its close.
constexpr int kShutDownWaitMs = 4500;
// A USB adapter holds received bytes back for up to its latency timer (16 ms by default).
constexpr int kAdapterLatencyMs = CommPort::kAdapterLatencyMs;
// Set by echoFound while a handler runs: the handler recognised the answer it awaited.
bool g_answerSeen = false;
// While a lost answer is stood in for, every awaited answer counts as found.
bool g_standIn = false;
} // namespace

EcuLink::EcuLink(QObject *parent) : QObject(parent), debugFolder_(DebugLog::defaultFolder())
{
    connect(&port_, &CommPort::onComm, this, &EcuLink::onEcuPortReceive);
    // Queued: the reaction shows a message, which must not run inside the port's own error report.
    connect(&port_, &CommPort::lineLost, this, [this] {
        if (port_.portOpen())
            return; // opened again meanwhile
        cancelEnd();
        ReadMode = kStopped; // no chain goes on on a closed line
        answered();
        emit linkLost();
    }, Qt::QueuedConnection);
    for (QTimer *t : {&quiet_, &silent_, &endWatch_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&quiet_, &QTimer::timeout, this, &EcuLink::lineQuiet);
    tailWatch_.setSingleShot(true);
    tailWatch_.setTimerType(Qt::PreciseTimer);
    connect(&tailWatch_, &QTimer::timeout, this, &EcuLink::readTail);
    connect(&silent_, &QTimer::timeout, this, &EcuLink::stopSilent);
    connect(&endWatch_, &QTimer::timeout, this, &EcuLink::answerLost);
    answerWatch_.setSingleShot(true);
    answerWatch_.setInterval(kAnswerOverdueMs);
    connect(&answerWatch_, &QTimer::timeout, this, [this] {
        // Said once; the link keeps waiting, and Stop, a close or Connect still end the wait.
        overdue_ = true;
        emit answerOverdue(true);
    });
}

void EcuLink::showOpenFailure(int number)
{
    msgbox::show(portOpenFailureText(number, port_.commPort()), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::None);
}

bool EcuLink::openPort()
{
    // The program is closing: no port opens again, so nothing that was waiting to run (a
    // scan, a connect) can send a byte after the main window's close.
    if (shuttingDown_)
        return false;
    closePort();
    // A port number that does not read is taken as its default, as every other setting is, and
    // the user is told once which value was not read.
    const std::int16_t number = unreadable::readOr(QStringLiteral("Comms"), QStringLiteral("ComPort"),
                                                   &convert::toInt16, std::int16_t(1));
    unreadable::tellSoon();
    port_.setCommPort(number);
    port_.setSettings(settings::read(QStringLiteral("Comms"), QStringLiteral("Speed")) + QStringLiteral(",N,8,1"));
    if (const int failure = port_.setPortOpen(true)) {
        showOpenFailure(failure);
        return false;
    }
    selected_ = false;
    openDebugLogIfWanted();
    return true;
}

void EcuLink::openDebugLogIfWanted(bool report)
{
    if (debugLog_.state() != DebugLog::State::None)
        return;
    // A value that does not read is taken as its default (no debug log) and told once.
    const std::int32_t wanted =
        unreadable::readOr(QStringLiteral("Comms"), QStringLiteral("Debug"), &convert::toInt32, std::int32_t(0));
    if (report)
        unreadable::tellSoon();
    if (wanted == 0)
        return;
    if (!debugLog_.open(debugFolder_, QDateTime::currentDateTime()) && report)
        showOpenFailure(kPathAccessError);
}

void EcuLink::closePort(int limitMs)
{
    if (port_.portOpen())
        settle(limitMs);
    cancelEnd();
    if (!port_.portOpen())
        return;
    ReadMode = kStopped;
    port_.setPortOpen(false);
    selected_ = false;
}

bool EcuLink::settle(int limitMs)
{
    if (!port_.portOpen() || !selected_) {
        // No unit listens for anything of ours: a stop would only reach a unit that never chose to hear it.
        cancelEnd();
        ReadMode = kStopped;
        return true;
    }
    auto done = std::make_shared<bool>(false);
    // The chain ends the safe way; then a stop the unit answers as a stop (repeated where it
    // took the chain's last byte for an argument), so it is left at rest.
    endChain([this, done] { beginStop(true, 0, [done] { *done = true; }, {}); });
    const bool ownedByShutDown = shuttingDown_;
    QElapsedTimer clock;
    clock.start();
    while (!*done && port_.portOpen()) {
        if (limitMs != kNoLimit && clock.elapsed() >= limitMs)
            break;
        if (shuttingDown_ && !ownedByShutDown)
            break; // the program is closing: its own end takes the link over
        tick::WAITmS(2);
    }
    cancelEnd();
    ReadMode = kStopped;
    return *done;
}

void EcuLink::sendData(std::uint8_t commandByte, std::uint8_t nextState, std::uint8_t threshold)
{
    if (standIn_ && isCommandByte(commandByte))
        return; // no answer says the unit waits for an argument: a command byte waits for it
    if (stop_.active) {
        // A command right after a stop waits until the stream has really stopped.
        stop_.then = [this, commandByte, nextState, threshold] { sendData(commandByte, nextState, threshold); };
        return;
    }
    if (ending_) {
        // Ending: an argument the unit waits for still goes out; the next command does not.
        if (stateKind(ReadMode) != StateKind::Argument)
            return finishEnd();
        endWatch_.start();
    }
    port_.setRThreshold(threshold);
    port_.setInputLen(0);
    ReadMode = nextState;
    sendByte(commandByte);
    watchTail();
}

void EcuLink::readTailsIn(std::initializer_list<int> states) { tailStates_.insert(states.begin(), states.end()); }

void EcuLink::watchTail()
{
    if (!tailStates_.contains(ReadMode)) {
        tailWatch_.stop();
        return;
    }
    // Longer than a whole block of the stream takes on the wire, and an adapter's holding
    // back: a running stream's next block comes first, so the watch never wakes between blocks.
    tailHeld_ = -1;
    const int blockBytes = std::max(port_.rThreshold(), 1) + 3;
    tailWatch_.start(CommPort::kAdapterLatencyMs + blockBytes * port_.byteTimeUs() / 1000 + 1);
}

void EcuLink::readTail()
{
    if (!port_.portOpen() || stop_.active || inHandler_ || !tailStates_.contains(ReadMode))
        return;
    const int held = port_.inBufferCount();
    if (held == 0)
        return; // nothing left behind; the next block looks again
    if (held != tailHeld_) {
        // Still coming in: look again once it has stopped.
        tailHeld_ = held;
        tailWatch_.start();
        return;
    }
    handleBlock(port_.input());
}

void EcuLink::sendByte(std::uint8_t byte)
{
    if (byte == 0xF0) {
        frames_.restart();
        streamWatch_.streamStarted();
    }
    ++sent_;
    port_.output(QByteArray(1, char(byte)));
    if (stop_.active || stateKind(ReadMode) != StateKind::Resting)
        awaitAnswer();
    else
        answered();
}

void EcuLink::awaitAnswer()
{
    if (!port_.portOpen())
        return;
    answerWatch_.start();
    if (std::exchange(overdue_, false))
        emit answerOverdue(false);
}

void EcuLink::answered()
{
    answerWatch_.stop();
    if (std::exchange(overdue_, false))
        emit answerOverdue(false);
}

void EcuLink::repeatStop() { port_.output(QByteArray(1, char(0x30))); }

void EcuLink::startData() { sendByte(0xF0); }

void EcuLink::cancelEnd()
{
    ending_ = false;
    endThen_ = {};
    endAnswered_ = kIdleEntry;
    stop_ = Stop{};
    for (QTimer *t : {&quiet_, &silent_, &endWatch_})
        t->stop();
    answered(); // a connect or close takes the link over: nothing is awaited now
}

void EcuLink::stopData()
{
    cancelEnd(); // a connect or close takes the link over, whatever chain was ending
    ReadMode = kStopped;
    if (!port_.output(QByteArray(1, char(0x30))))
        return; // a closed port: no wait, no flush
    tick::WAITmS(100);
    port_.flushInput();
}

void EcuLink::setStateKind(std::initializer_list<int> states, StateKind kind)
{
    for (int state : states)
        kinds_[state] = kind;
}

void EcuLink::setStateKind(int state, std::function<StateKind()> kind) { positionKinds_[state] = std::move(kind); }

EcuLink::StateKind EcuLink::stateKind(int state) const
{
    if (const auto at = positionKinds_.find(state); at != positionKinds_.end())
        return at->second();
    const auto it = kinds_.find(state);
    return it == kinds_.end() ? StateKind::Awaiting : it->second;
}

void EcuLink::setAnswerLost(int state, std::function<bool()> step) { answerLost_[state] = std::move(step); }

int EcuLink::byteTimeUs() const { return port_.byteTimeUs(); }

void EcuLink::stopStream(int answered, FrameGrid grid) { beginStop(false, answered, {}, grid); }

// Without a `then` the stop's answer goes to the idle entry state.
void EcuLink::endChain(std::function<void()> then)
{
    const int answered = then ? 0 : kIdleEntry;
    endWith(answered, std::move(then));
}

void EcuLink::endChainInto(int answered) { endWith(answered, {}); }

void EcuLink::endWith(int answered, std::function<void()> then)
{
    if (!port_.portOpen()) {
        // Nothing can be sent: the link rests where the chain would have led it.
        ReadMode = std::int16_t(answered > 0 ? answered : kStopped);
        if (then)
            then();
        return;
    }
    if (stop_.active) {
        // The stop under way ends the chain: its answer leads to `then`.
        stop_.then = std::move(then);
        stop_.answered = answered;
        if (answered > 0)
            ReadMode = std::int16_t(answered);
        return;
    }
    if (ending_) {
        endThen_ = std::move(then);
        endAnswered_ = answered;
        return;
    }
    switch (stateKind(ReadMode)) {
    case StateKind::Streaming:
        beginStop(false, answered, std::move(then), {});
        return;
    case StateKind::Resting:
        if (then)
            then();
        else
            stopStream(answered);
        return;
    case StateKind::Awaiting:
    case StateKind::Argument:
        // The chain's own handlers complete the exchange; sendData stops them at its end.
        ending_ = true;
        endThen_ = std::move(then);
        endAnswered_ = answered;
        endWatch_.start(kAnswerWaitMs);
        return;
    }
}

void EcuLink::answerLost()
{
    if (!ending_)
        return;
    // The answer that would complete the exchange has not come in time. Where the unit may
    // then wait for an argument, any stop byte would be taken for it (a test's code or value,
    // a register, an address), so none goes out: the chain's own step for the state decides
    // (false: it waits for the unit's answer), or, without one, the chain's own next
    // argument goes out as if answered, unless it is a command byte. Such a byte is what the
    // chain asked for when the unit waits for it, and ignored when the unit never took the
    // command; the next answer tells which. Elsewhere the stop is repeated until the unit
    // answers it as a stop.
    if (const auto it = answerLost_.find(ReadMode); it != answerLost_.end()) {
        if (it->second() && ending_)
            endWatch_.start(kAnswerWaitMs);
        return;
    }
    if (stateKind(ReadMode) == StateKind::Argument) {
        standIn_ = g_standIn = true;
        const int sentBefore = sent_;
        dispatchNow(ReadMode, QByteArray());
        standIn_ = g_standIn = false;
        if (ending_ && sent_ != sentBefore)
            endWatch_.start(kAnswerWaitMs);
        return;
    }
    ending_ = false;
    auto then = std::exchange(endThen_, {});
    beginStop(true, then ? 0 : endAnswered_, std::move(then), {});
}

void EcuLink::shutDown()
{
    shuttingDown_ = true;
    if (port_.portOpen())
        settle(kShutDownWaitMs);
    cancelEnd();
    ReadMode = kStopped;
    // An end that did not finish in time sends nothing more: the unit may still wait for an
    // argument, which any byte would complete.
    port_.setPortOpen(false);
    selected_ = false;
}

void EcuLink::abandonChain(std::function<void()> then)
{
    ending_ = false;
    endWatch_.stop();
    endThen_ = {};
    beginStop(true, then ? 0 : kIdleEntry, std::move(then), {});
}

void EcuLink::stopExchange(std::function<void()> then)
{
    if (ending_) {
        ending_ = false;
        endWatch_.stop();
        auto endThen = std::exchange(endThen_, {});
        const int answered = endThen ? 0 : endAnswered_;
        beginStop(true, answered, std::move(endThen), {});
        return;
    }
    beginStop(true, 0, std::move(then), {});
}

bool EcuLink::isCommandByte(std::uint8_t byte) const
{
    // 0x30 is missing: as a command it only stops the unit.
    for (std::uint8_t command : {0xF0, 0xD0, 0xD1, 0xC1, 0x5A, 0x0A, 0x9F, 0xFF})
        if (byte == command)
            return true;
    if (memoryReadCommand != 0 && byte == memoryReadCommand)
        return true;
    const auto romComm = convert::fromHex(settings::read(QStringLiteral("Comms"), QStringLiteral("RomComm")), 2);
    return romComm && byte == std::uint8_t(*romComm);
}

bool EcuLink::switchStream(int from, int to)
{
    if (ending() || ReadMode != from)
        return false;
    ReadMode = std::int16_t(to);
    return true;
}

void EcuLink::finishEnd()
{
    ending_ = false;
    endWatch_.stop();
    if (auto then = std::exchange(endThen_, {}))
        then();
    else
        stopStream(endAnswered_);
}

void EcuLink::beginStop(bool argumentEchoes, int answered, std::function<void()> then, FrameGrid grid)
{
    ending_ = false;
    endWatch_.stop();
    quiet_.stop();
    stop_ = Stop{};
    port_.setRThreshold(1);
    port_.setInputLen(0);
    if (!port_.portOpen()) {
        ReadMode = std::int16_t(answered > 0 ? answered : kStopped); // nothing can be sent
        if (then)
            then();
        return;
    }
    stop_.active = true;
    stop_.argumentEchoes = argumentEchoes;
    stop_.answered = answered;
    stop_.then = std::move(then);
    stop_.grid = grid;
    ReadMode = std::int16_t(answered > 0 ? answered : kStopped);
    silent_.start(kStopAnswerWaitMs + 40 * byteTimeUs() / 1000);
    sendByte(0x30);
}

void EcuLink::stopBlock(const QByteArray &block)
{
    if (block.isEmpty())
        return;
    const std::int64_t lastIndex = stop_.position + block.size() - 1;
    stop_.position += block.size();
    stop_.last = std::uint8_t(block.back());
    const int frame = stop_.grid.frameBytes;
    stop_.lastOnGrid = frame > 0 && (stop_.grid.seen + lastIndex) % frame == 0;
    silent_.start();
    const bool answer = stop_.last == 0xCF || (stop_.argumentEchoes && stop_.last == 0x30);
    if (!answer) {
        quiet_.stop();
        return;
    }
    // The line must stay quiet a few byte times after it; off the frame grid also longer
    // than a USB adapter holds bytes back, since a stale frame's data byte may be 0xCF.
    const int byteTime = byteTimeUs();
    int quietUs = std::max(2000, 3 * byteTime);
    if (!(stop_.lastOnGrid && stop_.last == 0xCF))
        quietUs += kAdapterLatencyMs * 1000;
    quiet_.start((quietUs + 999) / 1000);
}

void EcuLink::lineQuiet()
{
    if (!stop_.active)
        return;
    if (inHandler_) {
        quiet_.start(); // a handler is still running: look again
        return;
    }
    if (port_.inBufferCount() > 0) {
        // Bytes came meanwhile (their receive event may have passed while a handler ran).
        handleBlock(port_.input());
        return;
    }
    if (stop_.last == 0x30 && stop_.argumentEchoes) {
        // The unit took the stop for an argument byte: the next one is the stop.
        if (++stop_.retries > kStopRetries + 2)
            return stopSilent();
        stop_.position = 0;
        stop_.grid = {};
        stop_.last = 0;
        silent_.start();
        repeatStop();
        return;
    }
    Stop done = std::exchange(stop_, Stop{});
    silent_.stop();
    answered(); // the stop was answered
    if (done.then) {
        ReadMode = kStopped;
        done.then();
    } else {
        dispatchNow(done.answered, QByteArray(1, char(0xCF)));
    }
}

void EcuLink::stopSilent()
{
    if (!stop_.active)
        return;
    if (stop_.retries++ < kStopRetries && port_.portOpen()) {
        // No answer to the stop: ask again (a stopped unit answers 0x30 with 0xCF).
        stop_.position = 0;
        stop_.grid = {};
        stop_.last = 0;
        silent_.start();
        repeatStop();
        return;
    }
    // The unit does not answer: the link rests; what was to follow runs (a reconnect wakes
    // the unit afresh); without it Connect starts afresh.
    quiet_.stop();
    silent_.stop();
    Stop done = std::exchange(stop_, Stop{});
    ReadMode = kStopped;
    if (done.then)
        done.then();
}

void EcuLink::dispatchNow(int state, QByteArray block)
{
    ReadMode = std::int16_t(state);
    inHandler_ = true;
    try {
        dispatchWatched(ReadMode, block);
    } catch (const std::exception &) {
    }
    inHandler_ = false;
}

void EcuLink::dispatchWatched(int state, QByteArray &block)
{
    const bool stream = stateKind(state) == StateKind::Streaming;
    const int sentBefore = sent_;
    g_answerSeen = false;
    dispatcher_.dispatch(std::int16_t(state), block);
    if ((stream || g_answerSeen) && sent_ == sentBefore)
        answered();
    g_answerSeen = false;
}

bool EcuLink::echoFound(const QByteArray &receivedBlock, std::uint8_t expected)
{
    const bool found = g_standIn || receivedBlock.contains(char(expected));
    g_answerSeen = g_answerSeen || found;
    return found;
}

void EcuLink::setProgBar()
{
    progCount_ += 5;
    if (progCount_ > 100)
        progCount_ = 0;
    emit progressChanged(progCount_);
}

void EcuLink::recordRequestList(const std::vector<std::uint8_t> &list)
{
    if (debugLog_.isOpen())
        debugLog_.writeRequestList(list);
}

void EcuLink::onEcuPortReceive()
{
    if (port_.commEvent() != CommPort::kEventReceive)
        return;
    // A handler that shows a modal message lets events run underneath it; its own
    // event is not run again inside it: the bytes wait until it has returned.
    if (inHandler_)
        return;
    handleBlock(port_.input());
}

void EcuLink::handleBlock(QByteArray block)
{
    if (!block.isEmpty())
        selected_ = true; // a unit answers on this line
    if (stop_.active) {
        stopBlock(block);
        if (debugLog_.isOpen())
            debugLog_.writeReceived(block);
        return;
    }
    inHandler_ = true;
    try {
        dispatchWatched(ReadMode, block);
    } catch (const std::exception &) {
        inHandler_ = false;
        return; // a failure ends this event: no record
    }
    inHandler_ = false;
    if (debugLog_.isOpen())
        debugLog_.writeReceived(block);
    watchTail();
}
