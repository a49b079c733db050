#include "link/UnitConnect.h"

#include "link/RunState.h"
#include "common/ProgramTitle.h"
#include "platform/Convert.h"
#include "params/SharedData.h"
#include "link/ConnectStates.h"
#include "link/UnitIdentification.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <algorithm>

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
void tellNoUnitAnswered(const QStringList &tried, int first)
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
    msgbox::show(text + QLatin1Char('\n') + langText(texts::ScanAdvice), programTitle(),
                 msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

} // namespace

UnitConnect::UnitConnect(EcuLink &link, MainView &view) : link_(link), view_(view)
{
    // Queued: every other receiver hears of the overdue answer before Connect ends the wait.
    QObject::connect(&link_, &EcuLink::answerOverdue, &watchContext_, [this](bool overdue) {
        if (overdue && link_.overdue())
            connectStalled();
    }, Qt::QueuedConnection);
}

void UnitConnect::connectStalled()
{
    // The port scan bounds each port's wait itself; a wake-up still in progress goes on.
    if (scanning_ || connecting_ || closed_ || !link_.connectUnderWay())
        return;
    const int port = link_.port().portNumber();
    link_.abandonConnect([port](bool unitAnswered) {
        const QString text =
            unitAnswered ? langText(texts::ConnectUnitStopped)
                         : langText(texts::ScanNoUnitAnswered) + QLatin1Char('\n')
                               + QStringLiteral("%1 (%2)").arg(port).arg(CommPort::devicePath(port)) + QLatin1Char('\n')
                               + langText(texts::ScanAdvice);
        msgbox::show(text, programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
    });
}

void UnitConnect::connectEngine() { connectUnit(Unit::Engine); }
void UnitConnect::connectHicas() { connectUnit(Unit::Hicas); }
void UnitConnect::connectAirBag() { connectUnit(Unit::AirBag); }

void UnitConnect::close()
{
    closed_ = true;
    link_.shutDown();
}

bool UnitConnect::wait(int ms)
{
    // In short slices, so that a close ends the wait at once instead of after it.
    const std::uint32_t start = tick::now();
    const auto elapsed = [start] { return std::int64_t(std::uint32_t(tick::now() - start)); };
    do {
        tick::waitMs(std::int32_t(std::clamp<std::int64_t>(ms - elapsed(), 0, 20)));
    } while (!closed_ && elapsed() < ms);
    return !closed_;
}

void UnitConnect::connectUnit(Unit unit)
{
    // Presses run inside the wake-up's waits: a second connect would run nested in the
    // first, reopen the port under it and interleave two wake-ups on the line.
    if (connecting_ || closed_)
        return;
    connecting_ = true;
    // From here until its unit's idle stream runs, Connect owns the link: a window's button or
    // close can neither end the old exchange under it nor talk into the wake-up.
    link_.beginConnect();
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{connecting_};
    if (unit == Unit::Hicas) {
        view_.setEcuNoHICAS(kNoPartNumber);
        view_.setEcuNo(kNoPartNumber);
    } else {
        view_.setEcuNo(kNoPartNumber);
        view_.setEcuNoHICAS(kNoPartNumber);
    }

    // The exchange under way ends the safe way before the port is closed and opened again:
    // closing it under a unit that waits for an argument would hand it whatever comes next.
    link_.closePort();
    // A unit that may still wait for a value gets nothing before the user's ignition cycle.
    if (closed_ || !link_.confirmIgnitionCycle()) {
        link_.connectDone();
        return;
    }
    if (beforeWakeUp_)
        beforeWakeUp_(unit);

    SharedData &d = shared();
    if (!d.portSearch()) {
        if (link_.openPort())
            wakeUp(unit);
        else
            link_.connectDone();
        return;
    }

    scanning_ = true;
    link_.settings().load();
    const QString lineSettings = link_.settings().lineSettings();
    const int start = view_.runState().unitConnected() ? link_.port().portNumber() : 1;
    view_.runState().setUnitConnected(false);
    if (unit == Unit::Engine)
        view_.setMenuEnabled(MenuEntry::Setup, false);
    const int scanWait = unit == Unit::Engine ? 4000 : 2000;
    QStringList tried;
    struct SearchShown {
        MainView &view;
        ~SearchShown() { view.showPortSearch(QString()); }
    } searchShown{view_};
    for (int number = start; number <= kLastScannedPort; ++number) {
        // A close asked for while the last port was being closed is seen before the next one opens.
        if (!wait(0))
            break;
        // Each silent port takes seconds: the user sees which one is tried.
        view_.showPortSearch(langText(texts::ScanTrying)
                                 .arg(number)
                                 .arg(CommPort::devicePath(number))
                                 .arg(kLastScannedPort));
        if (!link_.openScanned(number, lineSettings).opened())
            continue;
        tried << QStringLiteral("%1 (%2)").arg(number).arg(CommPort::devicePath(number));
        link_.openDebugLogIfWanted(false);
        wakeUp(unit);
        if (!wait(scanWait))
            break;
        if (view_.runState().unitConnected())
            break;
        // A unit that answered here but did not finish in time ends the safe way too, within a bound.
        link_.closePort(kScanCloseWaitMs);
    }
    // Closed meanwhile: no unit may be left streaming on a port the program no longer reads.
    if (closed_)
        link_.closePort();
    scanning_ = false;
    if (!view_.runState().unitConnected())
        link_.connectDone(); // no unit: nothing to identify
    if (!closed_ && !view_.runState().unitConnected())
        tellNoUnitAnswered(tried, start);
}

void UnitConnect::wakeUp(Unit unit)
{
    switch (unit) {
    case Unit::Engine:
        ident::disableHicasButtons(view_);
        ident::disableAirBagButtons(view_);
        wakeUpEngine();
        break;
    case Unit::Hicas:
        ident::disableEngineButtons(view_);
        ident::disableAirBagButtons(view_);
        link_.setState(ConnectStates::kHicasIdle);
        wakeUpHicas();
        link_.startData();
        break;
    case Unit::AirBag:
        ident::disableEngineButtons(view_);
        ident::disableHicasButtons(view_);
        wakeUpAirBag();
        break;
    }
}

void UnitConnect::initWithAnswer(const char *idKey, std::int16_t state)
{
    link_.setReadThreshold(1);
    const auto id = unitId(idKey);
    if (!id)
        return;
    link_.setState(state);
    link_.wakeUpStarted();
    for (std::uint8_t byte : {std::uint8_t(0xFF), std::uint8_t(0xFF), *id}) {
        if (closed_ || !link_.writeWakeUp(byte))
            return;
        if (!wait(300))
            return;
    }
    // The answer may come during the last wait already; only a manual connect is watched:
    // the port scan moves on to the next port by itself.
    if (!scanning_ && link_.state() == state)
        link_.awaitAnswer();
}

void UnitConnect::wakeUpEngine() { initWithAnswer("ECUid", ConnectStates::kEngineWakeUp); }

void UnitConnect::wakeUpAirBag() { initWithAnswer("ECUidAirBag", ConnectStates::kAirBagWakeUp); }

void UnitConnect::wakeUpHicas()
{
    link_.setReadThreshold(56);
    const auto id = unitId("ECUidHICAS");
    if (!id)
        return;
    link_.wakeUpStarted();
    for (std::uint8_t byte : {std::uint8_t(0xFF), std::uint8_t(0xFF), *id, std::uint8_t(0xD0)}) {
        if (closed_ || !link_.writeWakeUp(byte))
            return;
        if (!wait(100))
            return;
    }
    if (!wait(20))
        return;
    link_.discardInput();
}
