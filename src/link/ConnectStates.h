#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"

// The receive states that bring a unit from its wake-up answer to its idle
// information stream, with the engine's probe of its registers, and the
// engine's return to idle after a function (EcuLink::kIdleEntry).
class ConnectStates {
public:
    // Engine: wake-up, the first part-number frame, then the register probe.
    static constexpr std::int16_t kEngineWakeUp = 101;     // the answer to the engine's id
    static constexpr std::int16_t kEngineInfoCommand = 93; // 0xD0's echo
    static constexpr std::int16_t kEngineInfoStream = 94;  // the part-number frame that identifies the engine
    static constexpr std::int16_t kProbeEntry = 95;        // the stop answer after it
    // Catalogue records: 0x5A, the record's first register, 0x30.
    static constexpr std::int16_t kProbeRecordCommand = 103;
    static constexpr std::int16_t kProbeRecordEcho = 104;
    static constexpr std::int16_t kProbeRecordStop = 105;
    // Switch registers: 0x5A, the register, 0x30.
    static constexpr std::int16_t kProbeSwitchCommand = 106;
    static constexpr std::int16_t kProbeSwitchEcho = 107;
    static constexpr std::int16_t kProbeSwitchStop = 108;
    // Adjustable registers: 0x0A, the register, 0x30.
    static constexpr std::int16_t kProbeAdjustCommand = 90;
    static constexpr std::int16_t kProbeAdjustEcho = 91;
    static constexpr std::int16_t kProbeAdjustStop = 92;
    // The engine's idle: after EcuLink::kIdleEntry, 0xD0, then the part-number stream.
    static constexpr std::int16_t kIdleCommand = 102; // 0xD0's echo
    static constexpr std::int16_t kEngineIdle = 1;    // the part-number stream shown on the main window
    // HICAS: its wake-up ends in its idle stream, no answer awaited before.
    static constexpr std::int16_t kHicasIdle = 21;
    // Air bag: wake-up, 0xD0, then its idle stream.
    static constexpr std::int16_t kAirBagWakeUp = 58; // the answer to the air bag's id
    static constexpr std::int16_t kAirBagInfoCommand = 59;
    static constexpr std::int16_t kAirBagIdle = 51;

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
