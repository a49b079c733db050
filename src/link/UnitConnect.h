#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "platform/ClockTimer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Connecting a unit: on the configured port, or by trying ports 1 to 16, each with the unit's
// wake-up sequence and a wait in which its connect chain runs. A state machine on one timer:
// each step returns to the event loop, and the receive states bring the unit to its idle stream.
class UnitConnect {
public:
    enum class Unit { Engine, Hicas, AirBag };

    UnitConnect(EcuLink &link, MainView &view);

    // Runs when a connect has ended the exchange under way and closed the port, before it
    // opens a port again: the unit windows are closed there, so none of them can command the
    // unit woken next or show a chain that Connect has ended.
    void setBeforeWakeUp(std::function<void(Unit)> beforeWakeUp) { beforeWakeUp_ = std::move(beforeWakeUp); }

    // A press while a connect's wake-up or scan is under way waits for it to end, then runs: a
    // second connect at once would reopen the port under the first and interleave two
    // wake-ups on the line. Of several such presses the last one counts.
    void connectEngine();
    void connectHicas();
    void connectAirBag();

    bool scanning() const { return phase_ == Phase::Scanning; }
    // True from a Connect press until its wake-up (manual) or its scan has ended.
    bool connecting() const { return phase_ != Phase::Idle; }
    // The program is closing: the link ends its chain the safe way, stops the unit and
    // closes the port, then `done`; a connect under way ends at its next step, no port is
    // opened and no new connect starts.
    void close(std::function<void()> done = {});

private:
    enum class Phase {
        Idle,
        WakingUp, // the manual connect's wake-up
        Scanning, // the port scan: a port's wake-up and its wait for the unit
        Ending,   // the scan has ended and says so
    };

    void connectUnit(Unit unit);
    // The port was closed and any ignition cycle confirmed: the unit windows go, then the
    // wake-up on the configured port, or the port scan.
    void wakeUpUnit(Unit unit);
    void connectEnded();
    // Connect hands the link back, where it still holds it.
    void handBack();
    // The wake-up or scan has ended: a press held meanwhile runs next.
    void becomeIdle();
    // `f`, run only while Connect exists: the link keeps completions past its owner's end.
    template <class F>
    auto alive(F f)
    {
        return [guard = QPointer<QObject>(&watchContext_), f = std::move(f)](auto &&...args) {
            if (guard)
                f(std::forward<decltype(args)>(args)...);
        };
    }
    // The unit's wake-up sequence; `done(true)` runs after its last step, `done(false)` once
    // it stopped short.
    void wakeUp(Unit unit, std::function<void(bool completed)> done);
    // Threshold 1, the state, then the three wake-up bytes 300 ms apart.
    void wakeUpWithAnswer(const char *idKey, ReceiveState state, std::function<void(bool)> done);
    // FF FF id D0 100 ms apart, the answers thrown away, then the stream request.
    void wakeUpHicas(std::function<void(bool)> done);
    // `bytes` one after another, `gapMs` apart; `done(true)` after the last gap, `done(false)`
    // where a byte was refused or the program closed.
    void sendWakeUpBytes(std::vector<std::uint8_t> bytes, int gapMs, std::function<void(bool completed)> done);
    // The scan's step for port `number`: open it, wake the unit, wait for it.
    void scanPort(int number);
    void endScan();
    // Runs `step` once `ms` have passed (the program's close brings it forward).
    void after(int ms, std::function<void()> step);
    // An answer Connect waits for is overdue: Connect ends, the exchange under way the safe
    // way, and says what happened and what to do.
    void connectStalled();

    EcuLink &link_;
    MainView &view_;
    std::function<void(Unit)> beforeWakeUp_;
    Phase phase_ = Phase::Idle;
    bool closed_ = false;
    std::optional<Unit> heldPress_; // a Connect pressed while another (or a scan) was under way
    ConnectTicket ticket_ = 0;      // this Connect's hold on the link
    // The scan under way.
    Unit scanUnit_ = Unit::Engine;
    int scanStart_ = 1;
    int scanWaitMs_ = 0;
    QString lineSettings_;
    QStringList tried_;
    // The register probe's stop last asked again, so that each is asked once more at most.
    struct ProbeStop {
        ReceiveState state;
        int record = -1;
        bool operator==(const ProbeStop &) const = default;
    };
    ProbeStop lastProbeStopAsked_;
    QObject watchContext_; // the link's signals and the step timer reach Connect only while it exists
    ClockTimer stepTimer_;
    std::function<void()> nextStep_;
};
