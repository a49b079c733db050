#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"

#include <QObject>

#include <functional>

// Connecting a unit: on the configured port, or by trying ports 1 to 16, each
// with the unit's wake-up sequence and a wait in which its connect chain runs.
class UnitConnect {
public:
    enum class Unit { Engine, Hicas, AirBag };

    UnitConnect(EcuLink &link, MainView &view);

    // Runs when a connect has ended the exchange under way and closed the port, before it
    // opens a port again: the unit windows are closed there, so none of them can command the
    // unit woken next or show a chain that Connect has ended.
    void setBeforeWakeUp(std::function<void(Unit)> beforeWakeUp) { beforeWakeUp_ = std::move(beforeWakeUp); }

    void connectEngine();
    void connectHicas();
    void connectAirBag();

    bool scanning() const { return scanning_; }
    // True from a Connect press until its wake-up (manual) or its scan has ended.
    bool connecting() const { return connecting_; }
    // The program is closing: the link ends its chain the safe way, stops the unit and
    // closes the port; a connect under way ends after the wait in progress, no port is
    // opened and no new connect starts.
    void close();

private:
    void connectUnit(Unit unit);
    void wakeUp(Unit unit);
    void wakeUpEngine();
    void wakeUpHicas();
    void wakeUpAirBag();
    // Threshold 1, the state, then the three wake-up bytes 300 ms apart.
    void initWithAnswer(const char *idKey, std::int16_t state);
    // A wait of a connect; false when the program closed meanwhile (which ends it at once).
    bool wait(int ms);
    // An answer Connect waits for is overdue: Connect ends, the exchange under way the safe
    // way, and says what happened and what to do.
    void connectStalled();

    EcuLink &link_;
    MainView &view_;
    std::function<void(Unit)> beforeWakeUp_;
    bool scanning_ = false;
    bool connecting_ = false;
    bool closed_ = false;
    QObject watchContext_; // the link's signals reach Connect only while it exists
};
