#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "link/WindowHost.h"

#include <array>
#include <cstdint>

// What the engine fault-code window offers the chain that feeds it.
class SelfDiagView {
public:
    virtual ~SelfDiagView() = default;
    // Lists the codes of the buffer (laid out as EcuLink::diagData).
    virtual void displayCodes(const std::array<std::uint8_t, 51> &diagCodes) = 0;
    // Forgets the last listed buffer and enables Reset again.
    virtual void EraseOldCodes() = 0;
};

// The receive states of the engine fault-code chain: read (110, 111), list every
// streamed block (6), clear (112 to 114, then read again).
class SelfDiagStates {
public:
    static inline const QString kWindow = QStringLiteral("frmSelfDiag");

    SelfDiagStates(EcuLink &link, MainView &view, WindowHost &host);

private:
    EcuLink &link_;
    MainView &view_;
    WindowHost &host_;
};
