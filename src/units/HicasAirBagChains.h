#pragma once
#include "link/EcuLink.h"
#include "display/WindowHost.h"
#include "link/RunState.h"
#include "units/UnitFrames.h"

#include <QString>
#include <cstdint>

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
    static constexpr std::int16_t kHicasCodesStop = 22;
    static constexpr std::int16_t kHicasCodesCommand = 23;
    static constexpr std::int16_t kHicasCodes = 24;
    // HICAS code clearing; the frames after the clear are not read.
    static constexpr std::int16_t kHicasClearStop = 25;
    static constexpr std::int16_t kHicasClearCommand = 26;
    static constexpr std::int16_t kHicasCleared = 27;
    // HICAS data display.
    static constexpr std::int16_t kHicasDisplayStop = 29;
    static constexpr std::int16_t kHicasDisplayCommand = 30;
    static constexpr std::int16_t kHicasDisplay = 31;
    // HICAS logging only.
    static constexpr std::int16_t kHicasLogStop = 32;
    static constexpr std::int16_t kHicasLogCommand = 33;
    static constexpr std::int16_t kHicasLogging = 34;
    // HICAS stream stopped: the link rests until another step is sent.
    static constexpr std::int16_t kHicasStopped = 35;
    // HICAS simulated drive: 0x0A, the test register, its value, then the test stream.
    static constexpr std::int16_t kHicasTestStop = 37;
    static constexpr std::int16_t kHicasTestCommand = 38;
    static constexpr std::int16_t kHicasTestRegister = 39;
    static constexpr std::int16_t kHicasTestValue = 40;
    static constexpr std::int16_t kHicasTestStream = 41;
    // Air-bag current codes.
    static constexpr std::int16_t kAirBagCodesStop = 52;
    static constexpr std::int16_t kAirBagCodesCommand = 53;
    static constexpr std::int16_t kAirBagCodes = 54;
    // Air-bag code clearing.
    static constexpr std::int16_t kAirBagClearStop = 55;
    static constexpr std::int16_t kAirBagClearCommand = 56;
    static constexpr std::int16_t kAirBagCleared = 57;
    // Air-bag past codes: 0x5A, then the register 0xAB.
    static constexpr std::int16_t kAirBagPastStop = 62;
    static constexpr std::int16_t kAirBagPastCommand = 63;
    static constexpr std::int16_t kAirBagPastRegister = 64;
    static constexpr std::int16_t kAirBagPastCodes = 65;
    // Air-bag discriminated number: 0x5A, then the register 0xAC.
    static constexpr std::int16_t kDiscNoStop = 66;
    static constexpr std::int16_t kDiscNoCommand = 67;
    static constexpr std::int16_t kDiscNoRegister = 68;
    static constexpr std::int16_t kDiscNo = 69;

    // Installs the reply handlers of every state above.
    HicasAirBagChains(EcuLink &link, WindowHost &host, const RunState &run);

    EcuLink &link() { return link_; }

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
    void setDisplayWindow(const QString &name) { displayWindow_ = name; }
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
    void step(std::int16_t state, int threshold, std::uint8_t byte, std::vector<std::uint8_t> arguments = {});
    // The clear command 0xC1, noting whether it went out.
    void sendClear(std::int16_t state);
    // A reply state: the next step once when the block holds the awaited byte.
    void onEach(int state, std::uint8_t awaited, void (HicasAirBagChains::*next)());
    // A clearing reply state: 0x3E runs `next`; a block without it adds the failure line to `window`.
    void onClearReply(int state, void (HicasAirBagChains::*next)(), const QString &window);
    void onCodeFrames(int state, bool (*decode)(const QByteArray &, units::DiagBuffer &), const QString &window);
    void showHicasFrame();

    EcuLink &link_;
    WindowHost &host_;
    const RunState &run_;
    QString displayWindow_;
    bool clearAnswered_ = false;
    bool clearSent_ = false;
};
