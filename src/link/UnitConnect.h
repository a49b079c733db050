#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"

// Connecting a unit: on the configured port, or by trying ports 1 to 16, each
// with the unit's wake-up sequence and a wait in which its connect chain runs.
class UnitConnect {
public:
    UnitConnect(EcuLink &link, MainView &view) : link_(link), view_(view) {}

    void btnConnect_Click();
    void btnConnectHICAS_Click();
    void btnConnectAirbag_Click();

    bool scanning() const { return scanning_; }

private:
    enum class Unit { Engine, Hicas, AirBag };
    void connectUnit(Unit unit);
    void wakeUp(Unit unit);
    void initECM();
    void initHICAS();
    void initAirBag();
    // Threshold 1, the state, then the three wake-up bytes 300 ms apart.
    void initWithAnswer(const char *idKey, std::int16_t state);

    EcuLink &link_;
    MainView &view_;
    bool scanning_ = false;
};
