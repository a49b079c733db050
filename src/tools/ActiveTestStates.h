#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "link/WindowHost.h"

// The receive states of the engine active tests: a test (127 to 129) selects the
// register with 0x0A and sends its code and value, a stop (132) does not; both
// then request the display registers again (130, 131) and restart the stream,
// decoded (state 2) when a data display window is shown, else left running (8).
class ActiveTestStates {
public:
    static inline const QString kWindow = QStringLiteral("frmActiveTest");

    ActiveTestStates(EcuLink &link, MainView &view, WindowHost &host);

    // Whether Form1 or frmDataDisplayModern is open and visible.
    static bool displayShown(const WindowHost &host);

private:
    // The next test byte (the value after the code) in state 129; false when all went.
    bool releaseValue();
    // Rebuilds the display list and requests its first register.
    void requestDisplayList();

    EcuLink &link_;
    MainView &view_;
    WindowHost &host_;
};
