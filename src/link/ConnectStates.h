#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"

// The receive states that bring a unit from its wake-up answer to its idle
// information stream, with the engine's probe of its registers, and the
// engine's return to idle after a function (state 158).
class ConnectStates {
public:
    ConnectStates(EcuLink &link, MainView &view);

private:
    void registerEngineStates();
    void registerProbeStates();
    void registerHicasAndAirBagStates();
    // 255 minus the unit id of `key`, read from the settings on every block.
    static std::uint8_t idAnswer(const char *key);
    std::uint8_t infoThreshold() const;
    static void clearProbeResults();

    EcuLink &link_;
    MainView &view_;
};
