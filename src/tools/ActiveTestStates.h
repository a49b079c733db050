#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "display/WindowHost.h"

// The receive states of the engine active tests: a test selects the register with
// 0x0A and sends its code and value, a stop does not; both then request the display
// registers again and restart the stream, decoded (LiveDataStates::kShowing) when a
// data display window is shown, else left running (EcuLink::kStopped).
class ActiveTestStates {
public:
    static constexpr std::int16_t kTestEntry = 127;   // the stop answer before a test
    static constexpr std::int16_t kTestCommand = 128; // 0x0A's echo
    static constexpr std::int16_t kTestBytes = 129;   // the answer to the code, then to each value byte
    // The display list again: 0x5A and a register's echo for each register.
    static constexpr std::int16_t kListCommand = 130;
    static constexpr std::int16_t kListEcho = 131;
    static constexpr std::int16_t kStopEntry = 132; // the stop answer when a test is ended

    static inline const QString kWindow = QStringLiteral("ActiveTestWindow");

    ActiveTestStates(EcuLink &link, WindowHost &host);

    // Whether ClassicDataDisplay or ModernDataDisplay is open and visible.
    static bool displayShown(const WindowHost &host);

private:
    // The next test byte (the value after the code) in kTestBytes; false when all went.
    bool releaseValue();
    // Rebuilds the display list and requests its first register.
    void requestDisplayList();

    EcuLink &link_;
    WindowHost &host_;
};
