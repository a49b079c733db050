#include "link/LinkExchange.h"

#include "common/UnreadableSettings.h"
#include "params/SharedData.h"
#include "platform/SettingsStore.h"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {
// How long a stop may take to be answered, and how long a stream may go on after it.
constexpr int kStopAnswerWaitMs = 1000;
constexpr int kStopLimitMs = 3000;
constexpr int kStopRetries = 2;
// A USB adapter holds received bytes back for up to its latency timer (16 ms by default).
constexpr int kAdapterLatencyMs = CommPort::kAdapterLatencyMs;
const QString kCommsGroup = QStringLiteral("Comms");
// Kept with the settings, so that the next start asks too.
const QString kAwaitValueKey = QStringLiteral("UnitMayAwaitValue");
// The units are awake again (a wake-up, an ignition cycle): a handover that was to leave them
// asleep hands the link on as to awake units.
void unitsAwake(linkstate::HandingOver &handing)
{
    using Resume = linkstate::HandingOver::Resume;
    if (handing.resume == Resume::ConnectWhileAsleep)
        handing.resume = Resume::Connect;
    else if (handing.resume == Resume::AwaitingConnect)
        handing.resume = Resume::Windows;
}

} // namespace

using namespace linkstate;

LinkExchange::LinkExchange(LinkPort &port, LinkReceiver &receiver, ChainContext &chain, const LinkSettings &settings,
                           QObject *parent)
    : QObject(parent), port_(port), receiver_(receiver), chain_(chain), settings_(settings)
{
    for (ClockTimer *t : {&quiet_, &silent_, &endWatch_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&quiet_, &ClockTimer::timeout, this, &LinkExchange::lineQuiet);
    connect(&silent_, &ClockTimer::timeout, this, &LinkExchange::stopSilent);
    connect(&endWatch_, &ClockTimer::timeout, this, &LinkExchange::advanceEnd);
    settleLimit_.setSingleShot(true);
    connect(&settleLimit_, &ClockTimer::timeout, this, [this] {
        if (const Settle *settle = settleData())
            finishSettle(settle->ended);
    });
    settleCheck_.setSingleShot(true);
    settleCheck_.setInterval(0);
    connect(&settleCheck_, &ClockTimer::timeout, this, &LinkExchange::checkSettle);
    answerWatch_.setSingleShot(true);
    answerWatch_.setInterval(kAnswerOverdueMs);
    connect(&answerWatch_, &ClockTimer::timeout, this, [this] {
        // The answer may wait in the device while the window thread was busy: looked at first.
        const int epoch = answerEpoch_;
        if (takeHeldBytes() && epoch != answerEpoch_)
            return; // answered, or the next byte went out
        // Said once; the link keeps waiting, and Stop, a close or Connect still end the wait.
        overdue_ = true;
        emit answerOverdue(true);
    });
    // A register or test code the probe at Connect found the unit takes is never refused; the
    // others may be, whatever the unit (the probe itself learns which). An address is never refused.
    expect_.setCodeRefusable([](std::uint8_t command, std::uint8_t code) {
        if (command == 0x0A) {
            for (const AdjustInfo &a : shared().adjustRegisters())
                if (a.iniStr == code)
                    return !a.isValid;
            return true; // no register of the engine's (a HICAS test's code): a unit may refuse it too
        }
        if (command != 0x5A)
            return false;
        for (const GaugeInfo &g : shared().catalogue())
            if (g.isValid() && g.size() != 0 && (g.iniStr(0) == code || (g.size() > 1 && g.iniStr(1) == code)))
                return false;
        for (const RegInfo &r : shared().registerBits())
            if (r.isValid && r.iniStr == code)
                return false;
        return true;
    });
}

LinkExchange::~LinkExchange()
{
    // Gone with a settle under way (the main window destroyed without its close): it ends
    // cut short, told to nobody; where the unit may still wait for an argument, the next start asks.
    Settle *settle = settleData();
    if (!settle)
        return;
    blockSignals(true);
    settle->waiters.clear();
    finishSettle(false);
}

void LinkExchange::lineLost()
{
    cancelEnd();
    rest(); // no chain goes on on a closed line
    answered();
    // Lost in the middle of a request: the unit may still wait for its argument, and the
    // next wake-up's first byte would become it.
    if (expect_.waits() == UnitExpectation::Waits::Argument)
        setAwaitValue(true);
    expect_.lineChanged();
    connectDone();
}

bool LinkExchange::takeHeldBytes()
{
    if (!port_.isOpen() || receiver_.handling() || port_.bytesAvailable() <= 0)
        return false;
    if (endingWork())
        takeDuringEnd(port_.readAll());
    else
        handleBlock(port_.readAll());
    return true;
}

void LinkExchange::takeDuringEnd(const QByteArray &block)
{
    // The link completes the exchange itself: the chain's handlers see nothing of it.
    expect_.received(block);
    port_.record(block);
}

bool LinkExchange::ignitionCycleDue()
{
    if (unreadable::checkedText(kCommsGroup, kAwaitValueKey, QStringLiteral("0")) == QStringLiteral("1"))
        awaitValue_ = true; // kept from an earlier start
    return awaitValue_;
}

void LinkExchange::ignitionCycled()
{
    // The ignition cycle reset every unit: none waits for anything of ours.
    setAwaitValue(false);
    expect_.reset();
    selected_ = false;
    // Asked at a window's end: every unit sleeps until Connect wakes one. Asked on the way to
    // a wake-up (Connect, the unit-id scan): it follows at once.
    if (auto *connecting = std::get_if<Connecting>(&hold_)) {
        connecting->unitsAsleep = false; // the wake-up follows at once
    } else if (auto *handing = std::get_if<HandingOver>(&hold_)) {
        unitsAwake(*handing);
    } else if (std::holds_alternative<Windows>(hold_) || std::holds_alternative<AwaitingConnect>(hold_)) {
        dropWork(); // nothing could go out before the cycle anyway
        hold_ = AwaitingConnect{};
    }
}

void LinkExchange::setAwaitValue(bool awaits)
{
    awaitValue_ = awaits;
    if (awaits)
        settings::write(kCommsGroup, kAwaitValueKey, QStringLiteral("1"));
    else
        settings::write(kCommsGroup, kAwaitValueKey, QStringLiteral("0"));
}

void LinkExchange::settle(int limitMs, std::function<void(bool atRest)> done)
{
    if (port_.isOpen())
        emit takingOver();
    if (Settle *settle = settleData()) {
        // One end, one completion that every waiter sees.
        settle->waiters.push_back(std::move(done));
        if (shuttingDown() && settle->startedBeforeClose) {
            // The program is closing: its own end takes the link over, within its own bound.
            settle->startedBeforeClose = false;
            if (limitMs == kNoLimit)
                settleLimit_.stop();
            else
                settleLimit_.start(limitMs);
        } else if (limitMs != kNoLimit && (!settleLimit_.isActive() || settleLimit_.remainingTime() > limitMs)) {
            settleLimit_.start(limitMs);
        }
        return;
    }
    if (!port_.isOpen() || !selected_ || awaitValue_ || closedForGood()) {
        // No unit listens for anything of ours (a stop would only reach a unit that never chose
        // to hear it), or nothing may go out before the user's ignition cycle.
        cancelEnd();
        rest();
        done(!awaitValue_);
        return;
    }
    // The chain ends the safe way, the unit left at rest. Meanwhile a window's request is
    // refused: it could neither replace this completion nor send a byte under it.
    Settle settle;
    settle.waiters.push_back(std::move(done));
    using Resume = HandingOver::Resume;
    if (auto *windows = std::get_if<Windows>(&hold_))
        hold_ = HandingOver{std::move(settle), Resume::Windows, std::move(windows->work)};
    else if (auto *connecting = std::get_if<Connecting>(&hold_))
        hold_ = HandingOver{std::move(settle), connecting->unitsAsleep ? Resume::ConnectWhileAsleep : Resume::Connect,
                            std::move(connecting->work)};
    else if (std::holds_alternative<AwaitingConnect>(hold_))
        hold_ = HandingOver{std::move(settle), Resume::AwaitingConnect, AtRest{}};
    else if (auto *closing = std::get_if<ShuttingDown>(&hold_))
        closing->settle = std::move(settle);
    if (limitMs != kNoLimit)
        settleLimit_.start(limitMs);
    endWith({}, [this] {
        if (Settle *settle = settleData())
            settle->ended = true;
        settleCheck_.start();
    }, true);
    checkSettle();
}

void LinkExchange::checkSettle()
{
    if (const Settle *settle = settleData(); settle && (settle->ended || !ending() || !port_.isOpen()))
        finishSettle(settle->ended);
}

Settle LinkExchange::leaveSettle()
{
    if (auto *closing = std::get_if<ShuttingDown>(&hold_))
        return std::exchange(closing->settle, std::nullopt).value_or(Settle{});
    auto *handing = std::get_if<HandingOver>(&hold_);
    if (!handing)
        return {};
    Settle settle = std::move(handing->settle);
    LineWork work = std::move(handing->work);
    using Resume = HandingOver::Resume;
    switch (handing->resume) {
    case Resume::Windows: hold_ = Windows{std::move(work)}; break;
    case Resume::Connect: hold_ = Connecting{false, std::move(work)}; break;
    case Resume::ConnectWhileAsleep: hold_ = Connecting{true, std::move(work)}; break;
    case Resume::AwaitingConnect: hold_ = AwaitingConnect{}; break; // the end is dropped below anyway
    }
    return settle;
}

void LinkExchange::finishSettle(bool atRest)
{
    settleLimit_.stop();
    settleCheck_.stop();
    auto waiters = leaveSettle().waiters;
    if (!atRest && port_.isOpen() && expect_.waits() == UnitExpectation::Waits::Argument)
        setAwaitValue(true); // cut short where the unit may still wait for an argument
    cancelEnd();
    rest();
    for (const auto &waiter : waiters)
        waiter(atRest);
}

void LinkExchange::sendData(std::uint8_t commandByte, ReceiveState nextState, std::uint8_t threshold,
                            std::vector<std::uint8_t> arguments)
{
    if (refusesWindows())
        return; // Connect or a close is taking the link over
    if (ending()) {
        // A command asked for while the link ends an exchange follows that end.
        endWith({}, [this, commandByte, nextState, threshold, arguments] {
            sendData(commandByte, nextState, threshold, arguments);
        });
        return;
    }
    const bool argument = expect_.waits() == UnitExpectation::Waits::Argument;
    request_.note(commandByte, arguments, nextState, threshold, argument, argument && expect_.command() == 0x0A);
    if (!arguments.empty())
        expect_.plan(commandByte, std::move(arguments));
    port_.setReadThreshold(threshold);
    receiver_.setState(nextState);
    if (send(commandByte) == Written::Unsafe) {
        // The chain's next byte is not safe where the unit may be (its answer before did not
        // stand where it can): the link ends the exchange itself, the safe way. Connect's own
        // wait tells when it is overdue, and Connect ends then.
        QTimer::singleShot(0, this, [this] {
            if (ending() || !port_.isOpen() || awaitValue_)
                return;
            if (connectUnderWay())
                awaitAnswer();
            else
                beginEnd(kIdleEntry, {});
        });
    }
    port_.watchTail(receiver_.readsTail());
}

bool LinkExchange::sendByte(std::uint8_t byte) { return send(byte) == Written::Sent; }

LinkExchange::Written LinkExchange::send(std::uint8_t byte)
{
    if (byte == 0xF0)
        receiver_.streamStarted();
    if (const Written written = put(byte); written != Written::Sent)
        return written;
    ++sent_;
    if (stopping() || receiver_.kind() != StateKind::Resting)
        awaitAnswer();
    else
        answered();
    return Written::Sent;
}

std::uint8_t LinkExchange::memoryReadByte() const
{
    return chain_.memoryReadCommand() != 0 ? chain_.memoryReadCommand() : settings_.memoryReadCommand();
}

bool LinkExchange::write(std::uint8_t byte) { return put(byte) == Written::Sent; }

LinkExchange::Written LinkExchange::put(std::uint8_t byte)
{
    if (closedForGood() || awaitValue_)
        return Written::Refused;
    expect_.setMemoryReadCommand(memoryReadByte());
    if (const auto verdict = expect_.judge(byte); verdict != UnitExpectation::Verdict::Allowed) {
        // A fault of the program's own: the unit would take this byte for an argument nobody chose.
        qWarning("EcuLink: byte %02X refused, the unit may wait for another argument", unsigned(byte));
        return verdict == UnitExpectation::Verdict::Uncertain ? Written::Unsafe : Written::Refused;
    }
    // What the device holds already came before this byte: none of it can be its answer.
    const int held = port_.bytesAvailable();
    if (!port_.write(byte))
        return Written::Refused;
    if (byte == 0x30)
        request_.stopped();
    expect_.sent(byte, held);
    return Written::Sent;
}

bool LinkExchange::writeWakeUp(std::uint8_t byte, ConnectTicket holder)
{
    if (!holdsConnect(holder) || shuttingDown())
        return false;
    return write(byte);
}

void LinkExchange::awaitAnswer()
{
    if (!port_.isOpen())
        return;
    answerWatch_.start();
    ++answerEpoch_;
    if (std::exchange(overdue_, false))
        emit answerOverdue(false);
}

void LinkExchange::answered()
{
    answerWatch_.stop();
    ++answerEpoch_;
    if (std::exchange(overdue_, false))
        emit answerOverdue(false);
}

void LinkExchange::repeatStop() { write(0x30); }

LineWork *LinkExchange::work()
{
    if (auto *windows = std::get_if<Windows>(&hold_))
        return &windows->work;
    if (auto *connecting = std::get_if<Connecting>(&hold_))
        return &connecting->work;
    if (auto *handing = std::get_if<HandingOver>(&hold_))
        return &handing->work;
    if (auto *closing = std::get_if<ShuttingDown>(&hold_))
        return &closing->work;
    return nullptr; // every unit sleeps, or the port is closed for good: the line is unused
}

Stopping *LinkExchange::stopping()
{
    LineWork *w = work();
    return w ? std::get_if<Stopping>(w) : nullptr;
}

Ending *LinkExchange::endingWork()
{
    LineWork *w = work();
    return w ? std::get_if<Ending>(w) : nullptr;
}

Settle *LinkExchange::settleData()
{
    if (auto *handing = std::get_if<HandingOver>(&hold_))
        return &handing->settle;
    if (auto *closing = std::get_if<ShuttingDown>(&hold_); closing && closing->settle)
        return &*closing->settle;
    return nullptr;
}

void LinkExchange::dropWork()
{
    if (LineWork *w = work())
        *w = AtRest{};
    for (ClockTimer *t : {&quiet_, &silent_, &endWatch_})
        t->stop();
}

bool LinkExchange::connectUnderWay() const
{
    if (std::holds_alternative<Connecting>(hold_))
        return true;
    const auto *handing = std::get_if<HandingOver>(&hold_);
    return handing
        && (handing->resume == HandingOver::Resume::Connect || handing->resume == HandingOver::Resume::ConnectWhileAsleep);
}

bool LinkExchange::awaitingConnect() const
{
    if (std::holds_alternative<AwaitingConnect>(hold_))
        return true;
    if (const auto *connecting = std::get_if<Connecting>(&hold_))
        return connecting->unitsAsleep;
    const auto *handing = std::get_if<HandingOver>(&hold_);
    return handing
        && (handing->resume == HandingOver::Resume::ConnectWhileAsleep
            || handing->resume == HandingOver::Resume::AwaitingConnect);
}

ConnectTicket LinkExchange::beginConnect()
{
    if (shuttingDown() || connectUnderWay())
        return 0;
    if (auto *windows = std::get_if<Windows>(&hold_))
        hold_ = Connecting{false, std::move(windows->work)};
    else if (std::holds_alternative<AwaitingConnect>(hold_))
        hold_ = Connecting{true, AtRest{}};
    else if (auto *handing = std::get_if<HandingOver>(&hold_))
        handing->resume = handing->resume == HandingOver::Resume::AwaitingConnect ? HandingOver::Resume::ConnectWhileAsleep
                                                                                 : HandingOver::Resume::Connect;
    if (!connectUnderWay())
        return 0;
    connectHolder_ = ++lastConnectTicket_;
    return connectHolder_;
}

void LinkExchange::connectDone()
{
    if (auto *connecting = std::get_if<Connecting>(&hold_)) {
        // Before its wake-up every unit still sleeps; the line has nothing under way then.
        if (connecting->unitsAsleep && std::holds_alternative<AtRest>(connecting->work))
            hold_ = AwaitingConnect{};
        else
            hold_ = Windows{std::move(connecting->work)};
    } else if (auto *handing = std::get_if<HandingOver>(&hold_); handing && connectUnderWay()) {
        handing->resume = handing->resume == HandingOver::Resume::ConnectWhileAsleep ? HandingOver::Resume::AwaitingConnect
                                                                                    : HandingOver::Resume::Windows;
    } else {
        return; // Connect no longer holds the link (the close took it, or it was handed back)
    }
    emit connectEnded();
}

void LinkExchange::beginShutDown()
{
    if (shuttingDown())
        return;
    const bool connecting = connectUnderWay();
    ShuttingDown closing;
    if (auto *windows = std::get_if<Windows>(&hold_)) {
        closing.work = std::move(windows->work);
    } else if (auto *connect = std::get_if<Connecting>(&hold_)) {
        closing.work = std::move(connect->work);
    } else if (auto *handing = std::get_if<HandingOver>(&hold_)) {
        closing.settle = std::move(handing->settle);
        closing.settle->startedBeforeClose = true;
        closing.work = std::move(handing->work);
    }
    hold_ = std::move(closing);
    if (connecting)
        emit connectEnded(); // the close takes the link from Connect
}

void LinkExchange::closeForGood()
{
    std::vector<std::function<void(bool atRest)>> waiters;
    if (Settle *settle = settleData())
        waiters = std::move(settle->waiters);
    dropWork();
    settleLimit_.stop();
    settleCheck_.stop();
    hold_ = ShutDown{};
    if (waiters.empty())
        return;
    // A settle still waited for (its line lost meanwhile) ends cut short, told once the close has run.
    QTimer::singleShot(0, this, [waiters = std::move(waiters)] {
        for (const auto &waiter : waiters)
            waiter(false);
    });
}

void LinkExchange::scanDone()
{
    if (auto *handing = std::get_if<HandingOver>(&hold_); handing && handing->resume == HandingOver::Resume::Windows) {
        handing->resume = HandingOver::Resume::AwaitingConnect;
        return;
    }
    if (!std::holds_alternative<Windows>(hold_))
        return;
    dropWork(); // the scan's bursts left the units asleep: nothing of an exchange goes on
    hold_ = AwaitingConnect{};
}

void LinkExchange::leaveAwaitingConnect()
{
    if (std::holds_alternative<AwaitingConnect>(hold_)) {
        hold_ = Windows{};
    } else if (auto *connecting = std::get_if<Connecting>(&hold_)) {
        connecting->unitsAsleep = false;
    } else if (auto *handing = std::get_if<HandingOver>(&hold_)) {
        unitsAwake(*handing);
    }
}

LinkExchange::State LinkExchange::state() const
{
    if (closedForGood())
        return State::ShutDown;
    if (std::holds_alternative<ShuttingDown>(hold_))
        return State::ShuttingDown;
    if (std::holds_alternative<HandingOver>(hold_))
        return State::HandingOver;
    if (awaitValue_)
        return State::AwaitingIgnition;
    if (std::holds_alternative<Connecting>(hold_))
        return selected_ ? State::ConnectProbe : State::ConnectWakeUp;
    if (std::holds_alternative<AwaitingConnect>(hold_))
        return State::AwaitingConnect;
    if (stopping())
        return State::Stopping;
    return endingWork() ? State::Ending : State::Idle;
}

bool LinkExchange::askStopAgain()
{
    if (!port_.isOpen() || ending() || settling() || shuttingDown() || awaitValue_)
        return false;
    // Awaited: the stop's answer, or the echo of a 0x30 sent as a request's last argument.
    if (const auto awaited = expect_.awaitedAnswer(); awaited != 0xCF && awaited != 0x30)
        return false;
    port_.setReadThreshold(1);
    return sendByte(0x30);
}

void LinkExchange::cancelEnd()
{
    dropWork();
    answered(); // a connect or close takes the link over: nothing is awaited now
    if (settling())
        settleCheck_.start(); // the end a settle waits for is gone (a lost line)
}

void LinkExchange::stopStream(ReceiveState answered, StreamGrid grid)
{
    if (refusesWindows())
        return;
    // A stop under way leaves the unit at rest: asked again (STOP pressed twice, a window's close
    // during its STOP) it goes on with the grid it has and hands its answer where the last
    // request asks, with no second stop byte. Started afresh it would read without the grid, and
    // a stale frame's data byte 0xCF could pass for its answer.
    if (Stopping *stop = stopping(); stop && !stop->then) {
        port_.setReadThreshold(1); // the stop reads byte by byte, whatever the window set meanwhile
        if (answered.isSet()) {
            stop->answered = answered;
            receiver_.setState(answered);
        }
        return;
    }
    // An end under way stops the unit at its close: the request follows it, never cuts it short
    // (what waits for the end would be lost, and a stop byte could reach a unit waiting for an
    // argument).
    if (Ending *end = endingWork(); end && end->thens.empty()) {
        if (answered.isSet())
            end->answered = answered;
        return;
    }
    if (ending())
        return endWith(answered, {});
    // An exchange under way still owes the unit its arguments: the link completes it first (a
    // stop byte now would reach the unit as an argument, or be refused).
    if (expect_.waits() == UnitExpectation::Waits::Argument)
        return beginEnd(answered, {});
    beginStop(false, answered, {}, grid);
}

void LinkExchange::endWith(ReceiveState answered, std::function<void()> then, bool fromLink)
{
    if (refusesWindows() && !fromLink)
        return; // Connect or a close is taking the link over: a window's request is refused
    if (!port_.isOpen()) {
        // Nothing can be sent: the link rests where the chain would have led it.
        receiver_.setState(answered.isSet() ? answered : kStopped);
        if (then)
            then();
        return;
    }
    if (ending()) {
        // The end under way completes first, for every waiter; this request follows it.
        std::function<void()> after = then ? std::move(then) : [this, answered] { stopStream(answered, {}); };
        if (Stopping *stop = stopping()) {
            auto first = std::move(stop->then);
            const ReceiveState firstAnswered = stop->answered;
            stop->then = [this, first = std::move(first), firstAnswered, after = std::move(after)] {
                if (first)
                    first();
                else if (firstAnswered.isSet())
                    receiver_.setState(firstAnswered);
                after();
            };
            stop->answered = {};
        } else {
            endingWork()->thens.push_back(std::move(after));
        }
        return;
    }
    const bool argumentsOpen = expect_.waits() == UnitExpectation::Waits::Argument;
    // A stream the unit runs while the link rests (started with nobody to read it) is stopped too.
    const StateKind kind = expect_.waits() == UnitExpectation::Waits::Stream ? StateKind::Streaming : receiver_.kind();
    if (!argumentsOpen && kind == StateKind::Streaming) {
        beginStop(false, answered, std::move(then), {});
        return;
    }
    if (!argumentsOpen && kind == StateKind::Resting) {
        if (then)
            then();
        else
            stopStream(answered, {});
        return;
    }
    // An exchange under way: the link completes it itself, from what it sent and planned.
    beginEnd(answered, std::move(then));
}

void LinkExchange::beginEnd(ReceiveState answered, std::function<void()> then)
{
    LineWork *w = work();
    if (!w) {
        // Nobody may use the line: the link rests where the chain would have led it.
        receiver_.setState(answered.isSet() ? answered : kStopped);
        if (then)
            then();
        return;
    }
    quiet_.stop();
    silent_.stop();
    Ending end;
    if (then)
        end.thens.push_back(std::move(then));
    end.answered = answered;
    end.sinceLastByte.start();
    *w = std::move(end);
    advanceEnd();
}

void LinkExchange::advanceEnd()
{
    if (!endingWork() || !port_.isOpen())
        return;
    if (receiver_.handling()) {
        endWatch_.start(1); // a handler runs underneath: go on once it has returned
        return;
    }
    // An answer that waits in the device (the window thread was busy) counts before any decision.
    if (port_.bytesAvailable() > 0)
        takeDuringEnd(port_.readAll());
    using Kind = UnitExpectation::EndStep::Kind;
    const auto step = expect_.nextEndStep(endingWork()->sinceLastByte.elapsed());
    switch (step.kind) {
    case Kind::Wait:
        endWatch_.start(step.leftMs);
        return;
    case Kind::Send:
        endWatch_.stop();
        port_.setReadThreshold(1);
        if (!write(step.byte))
            return endAtUnknownArgument();
        endingWork()->sinceLastByte.start();
        endWatch_.start(UnitExpectation::kEndAnswerWaitMs);
        awaitAnswer();
        return;
    case Kind::Stuck:
        return endAtUnknownArgument();
    case Kind::Stop:
        return finishEndWithStop();
    }
}

void LinkExchange::finishEndWithStop()
{
    endWatch_.stop();
    Ending end = std::move(*endingWork());
    *work() = AtRest{};
    auto thens = std::move(end.thens);
    std::function<void()> then;
    if (!thens.empty())
        then = [thens = std::move(thens)] {
            for (const auto &t : thens)
                t();
        };
    // Nothing of ours is awaited now: a stop ends whatever the unit does, repeated where it
    // took one for an argument after all.
    beginStop(true, then ? ReceiveState() : end.answered, std::move(then), {});
}

void LinkExchange::endAtUnknownArgument()
{
    // The unit may wait for an argument whose only safe completion is a byte it could also
    // take for a command: any byte now could become that argument. Nothing more goes out
    // until the user has switched the ignition off and on.
    dropWork();
    rest();
    answered();
    setAwaitValue(true);
    if (!settling())
        connectDone(); // a Connect whose unit stopped answering ends here
    else
        settleCheck_.start(); // the settle ends here, cut short
    emit ignitionCycleNeeded();
}

void LinkExchange::abandonConnect(std::function<void(bool unitAnswered)> done)
{
    if (!std::holds_alternative<Connecting>(hold_))
        return; // Connect has ended, or a settle or the close holds the link
    if (!port_.isOpen() || !selected_) {
        // Nobody answered the wake-up: nothing is awaited from a unit, nothing goes out.
        cancelEnd();
        rest();
        connectDone();
        done(false);
        return;
    }
    endWith({}, [this, done = std::move(done)] {
        connectDone();
        rest();
        done(true);
    }, true);
}

void LinkExchange::abandonChain(std::function<void()> then)
{
    if (refusesWindows())
        return;
    if (!port_.isOpen())
        return beginStop(true, then ? ReceiveState() : kIdleEntry, std::move(then), {}); // rests where the stop would lead
    if (ending()) {
        endWith(then ? ReceiveState() : kIdleEntry, std::move(then));
        return;
    }
    // Even from a state that streams or rests: the chain broke, so the unit may be anywhere.
    beginEnd(then ? ReceiveState() : kIdleEntry, std::move(then));
}

bool LinkExchange::isCommandByte(std::uint8_t byte) const
{
    if (UnitExpectation::isUnitCommand(byte, memoryReadByte()))
        return true;
    // The command of the settings too, where a window has set another for its own chain.
    return byte == settings_.memoryReadCommand();
}

bool LinkExchange::switchStream(ReceiveState from, ReceiveState to)
{
    if (!ending() && StreamRequest::restarting(receiver_.state()) && request_.state() == from) {
        request_.switched(from, to); // the stream being started afresh comes back in the other state
        return true;
    }
    if (ending() || receiver_.state() != from)
        return false;
    request_.switched(from, to);
    receiver_.setState(to);
    return true;
}

void LinkExchange::beginStop(bool argumentEchoes, ReceiveState answered, std::function<void()> then, StreamGrid grid)
{
    dropWork();
    port_.setReadThreshold(1);
    LineWork *w = work();
    if (!port_.isOpen() || !w) {
        receiver_.setState(answered.isSet() ? answered : kStopped); // nothing can be sent
        if (then)
            then();
        return;
    }
    // A window that does not know its stream's grid stops on the one the stream reader follows:
    // without it a frame's data byte 0xCF on a line that pauses reads as the answer.
    if (grid.frameBytes == 0 && receiver_.kind() == StateKind::Streaming) {
        if (const auto own = receiver_.streamGrid())
            grid = {own->frameBytes, own->seen};
    }
    Stopping stop;
    stop.argumentEchoes = argumentEchoes;
    stop.answered = answered;
    stop.then = std::move(then);
    stop.grid = grid;
    stop.clock.start();
    *w = std::move(stop);
    receiver_.setState(answered.isSet() ? answered : kStopped);
    silent_.start(kStopAnswerWaitMs + 40 * port_.byteTimeUs() / 1000);
    if (!sendByte(0x30))
        stopSilent(); // refused: the unit may wait for an argument (the end asks for an ignition cycle)
}

void LinkExchange::stopBlock(const QByteArray &block)
{
    Stopping *stop = stopping();
    if (block.isEmpty() || !stop)
        return;
    // The frames still coming show whether the grid holds: a header's place holds 0xFF, or the
    // answer with nothing after it, and the count follows the 0xFF. Where it does not, a byte
    // on the line was lost or inserted, and the stop waits as for a stream whose grid is not
    // known.
    if (const int frame = stop->grid.frameBytes; frame > 0) {
        for (qsizetype i = 0; i < block.size(); ++i) {
            const auto b = std::uint8_t(block[i]);
            const std::int64_t place = (stop->grid.seen + stop->position + i) % frame;
            const bool slipped = (stop->lastOnGrid && stop->last == 0xCF)
                || (place == 0 && b != 0xFF && b != 0xCF)
                || (place == 1 && stop->last == 0xFF && b != std::uint8_t(frame - 2));
            stop->last = b;
            stop->lastOnGrid = place == 0;
            if (slipped) {
                stop->grid = {};
                break;
            }
        }
    }
    const std::int64_t lastIndex = stop->position + block.size() - 1;
    stop->position += block.size();
    stop->last = std::uint8_t(block.back());
    const int frame = stop->grid.frameBytes;
    stop->lastOnGrid = frame > 0 && (stop->grid.seen + lastIndex) % frame == 0;
    if (stop->clock.elapsed() > kStopLimitMs) {
        // A unit that goes on sending whatever the stop: asked again, then left (bounded).
        quiet_.stop();
        stopSilent();
        return;
    }
    silent_.start();
    const bool answer = stop->last == 0xCF || (stop->argumentEchoes && stop->last == 0x30);
    if (!answer) {
        quiet_.stop();
        return;
    }
    // The line must stay quiet a few byte times after it, and longer than a USB adapter holds
    // bytes back: a copy of the answer (a line that repeats a byte) or the rest of a late frame
    // may sit in the adapter's next packet, and a stale frame's data byte may be 0xCF. Where the
    // grid is not known, twice that, for a busy machine; where it is, a 0xCF off the grid is
    // asked again.
    const int byteTime = port_.byteTimeUs();
    const int quietUs = std::max(2000, 3 * byteTime) + (stop->grid.frameBytes > 0 ? 1 : 2) * kAdapterLatencyMs * 1000;
    quiet_.start((quietUs + 999) / 1000);
}

void LinkExchange::lineQuiet()
{
    if (!stopping())
        return;
    if (receiver_.handling()) {
        quiet_.start(); // a handler is still running: look again
        return;
    }
    if (port_.bytesAvailable() > 0) {
        // Bytes came meanwhile (their receive event may have passed while a handler ran).
        handleBlock(port_.readAll());
        return;
    }
    Stopping *stop = stopping();
    const bool offTheGrid = stop->last == 0xCF && stop->grid.frameBytes > 0 && !stop->lastOnGrid;
    if ((stop->last == 0x30 && stop->argumentEchoes) || offTheGrid) {
        // The unit took the stop for an argument byte: the next one is the stop. Or a 0xCF off
        // the frame grid: the data byte of a frame whose rest comes late, as often as the
        // answer of a unit that cut its frame short; a stopped unit answers the stop again
        // with nothing else on the line.
        if (++stop->retries > kStopRetries + 2)
            return stopSilent();
        stop->position = 0;
        stop->grid = {};
        stop->last = 0;
        silent_.start();
        repeatStop();
        return;
    }
    Stopping done = std::move(*stop);
    *work() = AtRest{};
    silent_.stop();
    answered(); // the stop was answered
    if (done.then) {
        rest();
        done.then();
    } else {
        expect_.stopAnswered();
        dispatchNow(done.answered, QByteArray(1, char(0xCF)));
    }
}

void LinkExchange::stopSilent()
{
    if (!stopping())
        return;
    // The answer may wait in the device while the window thread was busy.
    if (takeHeldBytes())
        return;
    Stopping *stop = stopping();
    if (!stop)
        return; // the held bytes ended the stop
    if (stop->retries++ < kStopRetries && port_.isOpen()) {
        // No answer to the stop: ask again (a stopped unit answers 0x30 with 0xCF).
        stop->position = 0;
        stop->grid = {};
        stop->last = 0;
        stop->clock.start();
        silent_.start();
        repeatStop();
        return;
    }
    // The unit does not answer: the link rests; what was to follow runs (a reconnect wakes
    // the unit afresh); without it Connect starts afresh.
    quiet_.stop();
    silent_.stop();
    Stopping done = std::move(*stop);
    *work() = AtRest{};
    rest();
    if (done.then)
        done.then();
}

void LinkExchange::dispatchNow(ReceiveState state, QByteArray block) { dispatchWatched(state, block); }

std::optional<std::uint8_t> LinkExchange::answerInBlock() const
{
    const QByteArray *inHand = receiver_.dispatcher().blockInHand();
    if (inHand && inHand != readBlock_)
        return inHand->isEmpty() ? std::nullopt : std::optional<std::uint8_t>(std::uint8_t(inHand->back()));
    return expect_.answerInBlock();
}

LinkReceiver::Run LinkExchange::dispatchWatched(ReceiveState state, QByteArray &block)
{
    const int sentBefore = sent_;
    const QByteArray *readBefore = std::exchange(readBlock_, &block);
    const auto run = receiver_.run(state, block);
    readBlock_ = readBefore;
    if (run == LinkReceiver::Run::Answered && sent_ == sentBefore)
        answered();
    return run;
}

void LinkExchange::takeReceived()
{
    // A handler that shows a modal message lets events run underneath it; its own
    // event is not run again inside it: the bytes wait until it has returned.
    if (receiver_.handling())
        return;
    handleBlock(port_.readAll());
}

void LinkExchange::handleBlock(QByteArray block)
{
    if (!block.isEmpty())
        selected_ = true; // a unit answers on this line
    expect_.received(block);
    if (endingWork()) {
        port_.record(block);
        if (!expect_.awaitedAnswer())
            advanceEnd();
        return;
    }
    if (stopping()) {
        stopBlock(block);
        port_.record(block);
        return;
    }
    if (dispatchWatched(receiver_.state(), block) == LinkReceiver::Run::Failed)
        return; // a failure ends this event: no record
    if (!block.isEmpty())
        port_.record(block);
    port_.watchTail(receiver_.readsTail());
}
