#pragma once
#include "link/CodeListWatch.h"
#include "link/ChainExchange.h"
#include "display/ChainWindow.h"
#include "display/DataLogWriter.h"
#include "display/LiveDisplay.h"
#include "units/DiscNumberView.h"
#include "units/SimulatedDriveView.h"
#include "units/UnitCodesView.h"
#include "link/RunState.h"
#include "units/UnitFrames.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <functional>

class UserPreferences;

// The windows of the HICAS and air-bag functions, as their chains drive them.
struct UnitWindows {
    ChainWindow<UnitCodesView> hicasCodes;
    ChainWindow<LiveDisplay> hicasClassicDisplay;
    ChainWindow<LiveDisplay> hicasModernDisplay;
    ChainWindow<DataLogWriter> hicasLogging;
    ChainWindow<SimulatedDriveView> hicasActiveTest;
    ChainWindow<UnitCodesView> airBagCodes;
    ChainWindow<UnitCodesView> airBagPastCodes;
    ChainWindow<DiscNumberView> discNumber;
    // The log analyser: no chain feeds it.
    std::function<void()> showLogAnalyser = [] {};
};

// The HICAS and air-bag command chains. A send step sets the receive state (and
// the threshold where the step has one) and writes its one byte; a reply step
// runs the next send step once when the block holds the awaited byte. The
// streaming states hand each block to a decoder and to the window that shows it.
class HicasAirBagChains {
public:
    static inline const QString kHicasCodesWindow = QStringLiteral("HicasCodesWindow");
    static inline const QString kHicasClassicDisplayWindow = QStringLiteral("HicasClassicDisplay");
    static inline const QString kHicasModernDisplayWindow = QStringLiteral("HicasModernDisplay");
    static inline const QString kHicasLoggingWindow = QStringLiteral("HicasLoggingWindow");
    static inline const QString kHicasActiveTestWindow = QStringLiteral("HicasActiveTestWindow");
    static inline const QString kAirBagCodesWindow = QStringLiteral("AirBagCodesWindow");
    static inline const QString kAirBagPastCodesWindow = QStringLiteral("AirBagPastCodesWindow");
    static inline const QString kDiscNumberWindow = QStringLiteral("AirBagDiscNumberWindow");

    // The receive states, chain by chain: the stop answer, the command's answer (and the
    // register's where there is one), then the unit's stream.
    // HICAS fault codes.
    enum class HicasCodesStep { kHicasCodesStop, kHicasCodesCommand, kHicasCodes };
    friend constexpr const char *receiveChainName(HicasCodesStep) { return "HICAS fault codes"; }
    using enum HicasCodesStep;
    // HICAS code clearing; the frames after the clear are not read.
    enum class HicasClearStep { kHicasClearStop, kHicasClearCommand, kHicasCleared };
    friend constexpr const char *receiveChainName(HicasClearStep) { return "HICAS code clearing"; }
    using enum HicasClearStep;
    // HICAS data display.
    enum class HicasDisplayStep { kHicasDisplayStop, kHicasDisplayCommand, kHicasDisplay };
    friend constexpr const char *receiveChainName(HicasDisplayStep) { return "HICAS data display"; }
    using enum HicasDisplayStep;
    // HICAS logging only.
    enum class HicasLogStep { kHicasLogStop, kHicasLogCommand, kHicasLogging };
    friend constexpr const char *receiveChainName(HicasLogStep) { return "HICAS logging"; }
    using enum HicasLogStep;
    // HICAS stream stopped: the link rests until another step is sent.
    enum class HicasStopStep { kHicasStopped };
    friend constexpr const char *receiveChainName(HicasStopStep) { return "HICAS stop"; }
    using enum HicasStopStep;
    // HICAS simulated drive: 0x0A, the test register, its value, then the test stream.
    enum class HicasTestStep { kHicasTestStop, kHicasTestCommand, kHicasTestRegister, kHicasTestValue, kHicasTestStream };
    friend constexpr const char *receiveChainName(HicasTestStep) { return "HICAS simulated drive"; }
    using enum HicasTestStep;
    // Air-bag current codes.
    enum class AirBagCodesStep { kAirBagCodesStop, kAirBagCodesCommand, kAirBagCodes };
    friend constexpr const char *receiveChainName(AirBagCodesStep) { return "air-bag codes"; }
    using enum AirBagCodesStep;
    // Air-bag code clearing.
    enum class AirBagClearStep { kAirBagClearStop, kAirBagClearCommand, kAirBagCleared };
    friend constexpr const char *receiveChainName(AirBagClearStep) { return "air-bag code clearing"; }
    using enum AirBagClearStep;
    // Air-bag past codes: 0x5A, then the register 0xAB.
    enum class AirBagPastStep { kAirBagPastStop, kAirBagPastCommand, kAirBagPastRegister, kAirBagPastCodes };
    friend constexpr const char *receiveChainName(AirBagPastStep) { return "air-bag past codes"; }
    using enum AirBagPastStep;
    // Air-bag discriminated number: 0x5A, then the register 0xAC.
    enum class DiscNumberStep { kDiscNoStop, kDiscNoCommand, kDiscNoRegister, kDiscNo };
    friend constexpr const char *receiveChainName(DiscNumberStep) { return "air-bag disc number"; }
    using enum DiscNumberStep;

    // Installs the reply handlers of every state above. `prefs` give the speed's unit and the
    // display's design.
    HicasAirBagChains(ChainExchange &link, UnitWindows windows, const RunState &run, const UserPreferences &prefs);

    ChainExchange &link() { return link_; }

    // HICAS fault codes.
    void beginHicasCodes();
    void requestHicasCodes();
    void streamHicasCodes();
    // HICAS code clearing (no window offers it).
    void beginHicasClear();
    void sendHicasClear();
    void streamAfterHicasClear();
    // HICAS data display. The stream feeds the window its chain opened
    // (classic or anti-aliased), whatever the design setting says later.
    void setModernDisplay(bool modern) { modernDisplay_ = modern; }
    void beginHicasDisplay();
    void requestHicasDisplayData();
    void streamHicasDisplay();
    // HICAS logging only.
    void beginHicasLogging();
    void requestHicasLogData();
    void streamHicasLogging();
    // HICAS stream stop.
    void stopHicasStream();
    // HICAS simulated drive.
    void beginSimulatedDrive();
    void sendSimulatedDriveCommand();
    void sendSimulatedDriveRegister();
    void sendSimulatedDriveValue();
    void streamSimulatedDrive();
    // Air-bag current codes.
    void beginAirBagCodes();
    void requestAirBagCodes();
    void streamAirBagCodes();
    // Air-bag code clearing.
    void beginAirBagClear();
    void sendAirBagClear();
    void streamAfterAirBagClear();
    // True once the unit has answered the clear command of the last clearing chain: with
    // 0x3E, or with another byte, which the chain itself reports as a failed clear.
    bool clearAnswered() const { return clearAnswered_; }
    // True once the clear command of the last clearing chain has gone out to the unit.
    bool clearSent() const { return clearSent_; }
    // Air-bag past codes.
    void beginAirBagPastCodes();
    void requestAirBagPastCodes();
    void sendAirBagPastRegister();
    void streamAirBagPastCodes();
    // Air-bag discriminated number.
    void beginDiscNumber();
    void requestDiscNumber();
    void sendDiscNumberRegister();
    void streamDiscNumber();

private:
    void step(ReceiveState state, int threshold, std::uint8_t byte, std::vector<std::uint8_t> arguments = {});
    // The clear command 0xC1, noting whether it went out.
    void sendClear(ReceiveState state);
    // A reply state: the next step once when the block holds the awaited byte.
    void onEach(ReceiveState state, std::uint8_t awaited, void (HicasAirBagChains::*next)());
    // A clearing reply state: 0x3E runs `next`; a block without it adds the failure line to `window`.
    void onClearReply(ReceiveState state, void (HicasAirBagChains::*next)(), const ChainWindow<UnitCodesView> &window);
    void onCodeFrames(ReceiveState state, bool (*decode)(const QByteArray &, units::DiagBuffer &),
                      const ChainWindow<UnitCodesView> &window);
    void showHicasFrame();

    ChainExchange &link_;
    UnitWindows windows_;
    const RunState &run_;
    const UserPreferences &prefs_;
    // The display window its chain opened (classic or modern); none until one opened.
    std::optional<bool> modernDisplay_;
    bool clearAnswered_ = false;
    CodeListWatch codeList_;
    bool clearSent_ = false;
};
