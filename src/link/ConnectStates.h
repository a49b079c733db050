#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"

// The receive states that bring a unit from its wake-up answer to its idle
// information stream, with the engine's probe of its registers, and the
// engine's return to idle after a function (EcuLink::kIdleEntry).
class ConnectStates {
public:
    // Engine: wake-up, the first part-number frame, then the register probe.
    enum class EngineStep {
        kEngineWakeUp,      // the answer to the engine's id
        kEngineInfoCommand, // 0xD0's echo
        kEngineInfoStream,  // the part-number frame that identifies the engine
        kProbeEntry,        // the stop answer after it
        // Catalogue records: 0x5A, the record's first register, 0x30.
        kProbeRecordCommand,
        kProbeRecordEcho,
        kProbeRecordStop,
        // Switch registers: 0x5A, the register, 0x30.
        kProbeSwitchCommand,
        kProbeSwitchEcho,
        kProbeSwitchStop,
        // Adjustable registers: 0x0A, the register, 0x30.
        kProbeAdjustCommand,
        kProbeAdjustEcho,
        kProbeAdjustStop,
    };
    friend constexpr const char *receiveChainName(EngineStep) { return "engine connect"; }
    using enum EngineStep;
    // The engine's idle: after EcuLink::kIdleEntry, 0xD0, then the part-number stream.
    enum class EngineIdleStep {
        kIdleCommand, // 0xD0's echo
        kEngineIdle,  // the part-number stream shown on the main window
    };
    friend constexpr const char *receiveChainName(EngineIdleStep) { return "engine idle"; }
    using enum EngineIdleStep;
    // HICAS: its wake-up ends in its idle stream, no answer awaited before.
    enum class HicasStep { kHicasIdle };
    friend constexpr const char *receiveChainName(HicasStep) { return "HICAS connect"; }
    using enum HicasStep;
    // Air bag: wake-up, 0xD0, then its idle stream.
    enum class AirBagStep {
        kAirBagWakeUp, // the answer to the air bag's id
        kAirBagInfoCommand,
        kAirBagIdle,
    };
    friend constexpr const char *receiveChainName(AirBagStep) { return "air-bag connect"; }
    using enum AirBagStep;

    ConnectStates(EcuLink &link, MainView &view);

    // The register probe's states that await the answer to its own stop.
    static bool isProbeStop(ReceiveState state)
    {
        return state == kProbeRecordStop || state == kProbeSwitchStop || state == kProbeAdjustStop;
    }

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
    // The adjustable-register probe's stops sent again for the record in hand.
    static constexpr int kAdjustStopsInARow = 3;
    int adjustStopsInARow_ = 0;
};
