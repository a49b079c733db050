#pragma once
#include "link/CodeListWatch.h"
#include "link/ChainExchange.h"
#include "link/MainView.h"
#include "display/ChainWindow.h"

#include <array>
#include <cstdint>

// What the engine fault-code window offers the chain that feeds it.
class SelfDiagView {
public:
    virtual ~SelfDiagView() = default;
    // Lists the codes of the buffer (laid out as the link's code buffer).
    virtual void displayCodes(const std::array<std::uint8_t, 256> &diagCodes) = 0;
    // Forgets the last listed buffer and enables Reset again.
    virtual void EraseOldCodes() = 0;
    // The unit's list cannot be read on this line: says so in place of a list.
    virtual void showListUnreadable() = 0;
};

// The receive states of the engine fault-code chain: read, list every streamed
// block, clear (then read again).
class SelfDiagStates {
public:
    enum class Step {
        kReadEntry,   // the stop answer: the window opens
        kReadCommand, // 0xD1's echo
        kCodes,       // the fault-code stream
        kClearEntry,
        kClearCommand, // 0xC1's answer, 0x3E
        kCleared,      // the first block after the clear
    };
    friend constexpr const char *receiveChainName(Step) { return "engine fault codes"; }
    using enum Step;

    static inline const QString kWindow = QStringLiteral("EngineCodesWindow");

    SelfDiagStates(ChainExchange &link, MainView &view, ChainWindow<SelfDiagView> window);

private:
    ChainExchange &link_;
    MainView &view_;
    ChainWindow<SelfDiagView> window_;
    CodeListWatch codeList_;
};
