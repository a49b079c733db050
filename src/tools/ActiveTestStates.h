#pragma once
#include "link/ChainExchange.h"
#include "link/MainView.h"
#include <functional>

// What the active-test chain asks of the windows around it: whether a data display
// (classic or modern) is open and visible, and whether the engine logging window is.
struct ActiveTestWindows {
    std::function<bool()> displayShown = [] { return false; };
    std::function<bool()> loggingShown = [] { return false; };
};

// The receive states of the engine active tests: a test selects the register with
// 0x0A and sends its code and value, a stop does not; both then request the display
// registers again and restart the stream, decoded (LiveDataStates::kShowing) when a
// data display window is shown, else left running (ChainExchange::kStopped).
class ActiveTestStates {
public:
    enum class Step {
        kTestEntry,   // the stop answer before a test
        kTestCommand, // 0x0A's echo
        kTestBytes,   // the answer to the code, then to each value byte
        // The display list again: 0x5A and a register's echo for each register.
        kListCommand,
        kListEcho,
        kStopEntry, // the stop answer when a test is ended
    };
    friend constexpr const char *receiveChainName(Step) { return "active test"; }
    using enum Step;

    static inline const QString kWindow = QStringLiteral("ActiveTestWindow");

    ActiveTestStates(ChainExchange &link, MainView &view, ActiveTestWindows windows);

private:
    // The next test byte (the value after the code) in kTestBytes; false when all went.
    bool releaseValue();
    // Rebuilds the display list and requests its first register.
    void requestDisplayList();

    ChainExchange &link_;
    MainView &view_;
    ActiveTestWindows windows_;
};
