#include "link/UnitConnect.h"

#include "link/RunState.h"
#include "platform/Convert.h"
#include "params/UserPreferences.h"
#include "link/ConnectStates.h"
#include "link/UnitIdentification.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr int kLastScannedPort = 16;
constexpr int kScanCloseWaitMs = 5000;

std::optional<std::uint8_t> unitId(const char *key)
{
    const auto id = convert::fromHex(unreadable::checkedText(QStringLiteral("Comms"), QString::fromLatin1(key)), 2);
    if (!id)
        return std::nullopt;
    return std::uint8_t(*id);
}

// Said when a port search ends without a unit: which ports were tried and what to check.
LinkNotice noUnitAnswered(const QStringList &tried, int first)
{
    QString text;
    if (tried.isEmpty()) {
        // The devices it looked for, not only their numbers.
        QStringList devices;
        for (int number = first; number <= kLastScannedPort; ++number)
            devices << CommPort::devicePath(number);
        text = langText(texts::ScanNoPortOpened) + QStringLiteral(" %1-%2 (%3).")
                                                      .arg(first)
                                                      .arg(kLastScannedPort)
                                                      .arg(devices.join(QStringLiteral(", ")));
    } else
        text = langText(texts::ScanNoUnitAnswered) + QLatin1Char('\n') + tried.join(QStringLiteral(", "));
    return {text + QLatin1Char('\n') + langText(texts::ScanAdvice), msgbox::Icon::Exclamation};
}

} // namespace

UnitConnect::UnitConnect(EcuLink &link, MainView &view) : link_(link), view_(view)
{
    // Queued: every other receiver hears of the overdue answer before Connect ends the wait.
    QObject::connect(&link_, &EcuLink::answerOverdue, &watchContext_, [this](bool overdue) {
        if (overdue && link_.overdue())
            connectStalled();
    }, Qt::QueuedConnection);
    // Precise: the wake-up's bytes are paced by it.
    stepTimer_.setSingleShot(true);
    stepTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stepTimer_, &ClockTimer::timeout, &watchContext_, [this] {
        if (auto step = std::exchange(nextStep_, {}))
            step();
    });
}

void UnitConnect::connectStalled()
{
    // The port scan bounds each port's wait itself; a wake-up still in progress goes on.
    if (phase_ != Phase::Idle || closed_ || !link_.connectUnderWay())
        return;
    // A stop of the register probe lost on its way: one more 0x30 is safe there (the register's
    // answer came, so the unit waits for no argument), once for each stop, before Connect gives up.
    const ProbeStop here{link_.state(), link_.chain().listIndex()};
    if (ConnectStates::isProbeStop(here.state) && lastProbeStopAsked_ != here) {
        lastProbeStopAsked_ = here;
        if (link_.exchange().askStopAgain())
            return;
    }
    const int port = link_.port().portNumber();
    link_.exchange().abandonConnect([&link = link_, port](bool unitAnswered) {
        const QString text =
            unitAnswered ? langText(texts::ConnectUnitStopped)
                         : langText(texts::ScanNoUnitAnswered) + QLatin1Char('\n')
                               + QStringLiteral("%1 (%2)").arg(port).arg(CommPort::devicePath(port)) + QLatin1Char('\n')
                               + langText(texts::ScanAdvice);
        link.tell({text, msgbox::Icon::Exclamation});
    });
}

void UnitConnect::connectEngine() { connectUnit(Unit::Engine); }
void UnitConnect::connectHicas() { connectUnit(Unit::Hicas); }
void UnitConnect::connectAirBag() { connectUnit(Unit::AirBag); }

void UnitConnect::close(std::function<void()> done)
{
    closed_ = true;
    link_.shutDown(std::move(done));
    // The step that waits runs now and ends the connect.
    if (stepTimer_.isActive())
        stepTimer_.start(0);
}

void UnitConnect::after(int ms, std::function<void()> step)
{
    nextStep_ = std::move(step);
    stepTimer_.start(closed_ ? 0 : ms);
}

void UnitConnect::connectUnit(Unit unit)
{
    // The unit answered its wake-up and was identified while the wait after the last byte still
    // ran: that wait has nothing left to watch, and the new press takes over.
    if (phase_ == Phase::WakingUp && link_.exchange().unitSelected() && !link_.connectUnderWay()) {
        stepTimer_.stop();
        nextStep_ = {};
        phase_ = Phase::Idle;
    }
    if (closed_)
        return;
    if (phase_ != Phase::Idle) {
        heldPress_ = unit;
        return;
    }
    // From here until its unit's idle stream runs, Connect owns the link: a window's button or
    // close can neither end the old exchange under it nor talk into the wake-up. Pressed again
    // before its unit was identified, it is the same Connect; a unit-id scan that holds the
    // link is followed once it has ended.
    if (!link_.exchange().holdsConnect(ticket_)) {
        ticket_ = link_.exchange().beginConnect();
        if (!ticket_ && link_.connectUnderWay()) {
            heldPress_ = unit;
            link_.afterConnectEnds(&watchContext_, [this] {
                if (phase_ == Phase::Idle)
                    becomeIdle();
            });
            return;
        }
    }
    phase_ = Phase::WakingUp;
    if (unit == Unit::Hicas) {
        view_.setEcuNoHICAS(kNoPartNumber);
        view_.setEcuNo(kNoPartNumber);
    } else {
        view_.setEcuNo(kNoPartNumber);
        view_.setEcuNoHICAS(kNoPartNumber);
    }

    // The exchange under way ends the safe way before the port is closed and opened again:
    // closing it under a unit that waits for an argument would hand it whatever comes next.
    link_.closePort(alive([this, unit] {
        // A unit that may still wait for a value gets nothing before the user's ignition cycle.
        link_.confirmIgnitionCycle(alive([this, unit](bool usable) {
            if (closed_ || !usable)
                return connectEnded();
            wakeUpUnit(unit);
        }));
    }));
}

void UnitConnect::connectEnded()
{
    handBack();
    becomeIdle();
}

void UnitConnect::handBack()
{
    // Where the line was lost or the close took the link meanwhile, it is no longer Connect's.
    if (link_.exchange().holdsConnect(ticket_))
        link_.exchange().connectDone();
}

void UnitConnect::becomeIdle()
{
    phase_ = Phase::Idle;
    if (const auto held = std::exchange(heldPress_, std::nullopt); held && !closed_) {
        // Run from the event loop: the completion that ended the wake-up returns first.
        QTimer::singleShot(0, &watchContext_, [this, unit = *held] { connectUnit(unit); });
    }
}

void UnitConnect::wakeUpUnit(Unit unit)
{
    if (beforeWakeUp_)
        beforeWakeUp_(unit);

    if (!view_.preferences().portSearch()) {
        link_.openPort(alive([this, unit](bool opened) {
            if (!opened)
                return connectEnded();
            wakeUp(unit, [this](bool completed) {
                becomeIdle();
                // Stopped short (a byte refused, the port gone, the program closing): no unit
                // is on its way to its idle stream, so Connect no longer holds the link.
                if (!completed)
                    handBack();
            });
        }));
        return;
    }

    phase_ = Phase::Scanning;
    scanUnit_ = unit;
    link_.settings().load();
    lineSettings_ = link_.settings().lineSettings();
    scanStart_ = view_.runState().unitConnected() ? link_.port().portNumber() : 1;
    view_.runState().setUnitConnected(false);
    if (unit == Unit::Engine)
        view_.setControlEnabled(UnitControl::EngineSetup, false);
    scanWaitMs_ = unit == Unit::Engine ? 4000 : 2000;
    tried_.clear();
    // A close asked for while the last port was being closed is seen before the next one opens.
    after(0, [this] { scanPort(scanStart_); });
}

void UnitConnect::scanPort(int number)
{
    if (closed_ || number > kLastScannedPort)
        return endScan();
    // A port lost meanwhile handed the link back: the next port's wake-up takes it again.
    if (!link_.exchange().holdsConnect(ticket_) && !(ticket_ = link_.exchange().beginConnect()))
        return endScan();
    // Each silent port takes seconds: the user sees which one is tried.
    view_.showPortSearch(langText(texts::ScanTrying).arg(number).arg(CommPort::devicePath(number)).arg(kLastScannedPort));
    if (!link_.openScanned(number, lineSettings_).opened())
        return after(0, [this, number] { scanPort(number + 1); });
    tried_ << QStringLiteral("%1 (%2)").arg(number).arg(CommPort::devicePath(number));
    link_.openDebugLogIfWanted(false);
    wakeUp(scanUnit_, [this, number](bool) {
        if (closed_)
            return endScan();
        after(scanWaitMs_, [this, number] {
            if (closed_ || view_.runState().unitConnected())
                return endScan();
            // A unit that answered here but did not finish in time ends the safe way too, within a bound.
            link_.closePort(alive([this, number] { after(0, [this, number] { scanPort(number + 1); }); }),
                            kScanCloseWaitMs);
        });
    });
}

void UnitConnect::endScan()
{
    // Closed meanwhile: no unit may be left streaming on a port the program no longer reads.
    if (closed_)
        link_.closePort();
    phase_ = Phase::Ending;
    const bool connected = view_.runState().unitConnected();
    if (!connected)
        handBack(); // no unit: nothing to identify
    if (!closed_ && !connected)
        link_.tell(noUnitAnswered(tried_, scanStart_));
    view_.showPortSearch(QString());
    becomeIdle();
}

void UnitConnect::wakeUp(Unit unit, std::function<void(bool completed)> done)
{
    switch (unit) {
    case Unit::Engine:
        ident::disableHicasFunctions(view_);
        ident::disableAirBagFunctions(view_);
        wakeUpWithAnswer("ECUid", ConnectStates::kEngineWakeUp, std::move(done));
        break;
    case Unit::Hicas:
        ident::disableEngineFunctions(view_);
        ident::disableAirBagFunctions(view_);
        link_.setState(ConnectStates::kHicasIdle);
        wakeUpHicas(std::move(done));
        break;
    case Unit::AirBag:
        ident::disableEngineFunctions(view_);
        ident::disableHicasFunctions(view_);
        wakeUpWithAnswer("ECUidAirBag", ConnectStates::kAirBagWakeUp, std::move(done));
        break;
    }
}

void UnitConnect::sendWakeUpBytes(std::vector<std::uint8_t> bytes, int gapMs, std::function<void(bool)> done)
{
    if (bytes.empty())
        return done(true);
    if (closed_ || !link_.exchange().writeWakeUp(bytes.front(), ticket_))
        return done(false);
    bytes.erase(bytes.begin());
    after(gapMs, [this, bytes = std::move(bytes), gapMs, done = std::move(done)]() mutable {
        if (closed_)
            return done(false);
        sendWakeUpBytes(std::move(bytes), gapMs, std::move(done));
    });
}

void UnitConnect::wakeUpWithAnswer(const char *idKey, ReceiveState state, std::function<void(bool)> done)
{
    link_.linkPort().setReadThreshold(1);
    const auto id = unitId(idKey);
    if (!id)
        return done(false);
    link_.setState(state);
    link_.exchange().wakeUpStarted();
    sendWakeUpBytes({0xFF, 0xFF, *id}, 300, [this, state, done = std::move(done)](bool completed) {
        // The answer may come during the last wait already; only a manual connect is watched:
        // the port scan moves on to the next port by itself.
        if (completed && phase_ != Phase::Scanning && link_.state() == state)
            link_.exchange().awaitAnswer();
        done(completed);
    });
}

void UnitConnect::wakeUpHicas(std::function<void(bool)> done)
{
    link_.linkPort().setReadThreshold(56);
    const auto id = unitId("ECUidHICAS");
    if (!id) {
        link_.exchange().startStream(ticket_); // nothing woke a unit: the stream request reaches nobody
        return done(true);
    }
    link_.exchange().wakeUpStarted();
    sendWakeUpBytes({0xFF, 0xFF, *id, 0xD0}, 100, [this, done = std::move(done)](bool completed) {
        // Cut short (the program's close, another press, a port gone): no stream is asked for.
        if (!completed)
            return done(false);
        after(20, [this, done] {
            if (closed_)
                return done(false);
            // The wake-up's answers are thrown away unread: they still tell that a unit is
            // awake here, whose stream a close must stop.
            link_.discardWakeUpAnswers();
            done(link_.exchange().startStream(ticket_));
        });
    });
}
