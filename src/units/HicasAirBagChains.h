#pragma once
#include "link/EcuLink.h"
#include "link/WindowHost.h"
#include "units/UnitFrames.h"

#include <QString>
#include <cstdint>

// What the fault-code windows of the two units offer their chains.
class UnitCodesView {
public:
    virtual ~UnitCodesView() = default;
    // Lists the codes of the buffer (cell 0 the count, then the codes).
    virtual void displayCodes(const units::DiagBuffer &diagCodes) = 0;
    // Inserts one line (CR LF added) at the list's insertion point.
    virtual void insertLine(const QString &line) = 0;
};

class DiscNoView {
public:
    virtual ~DiscNoView() = default;
    virtual void displayDiscNo(std::uint8_t DiscNo) = 0;
};

class SimulatedDriveView {
public:
    virtual ~SimulatedDriveView() = default;
    // Switches the SIMULATED DRIVE button on.
    virtual void enableSimulatedDrive() = 0;
};

// The HICAS and air-bag command chains. A send step sets the receive state (and
// the threshold where the step has one) and writes its one byte; a reply step
// runs the next send step once when the block holds the awaited byte. The
// streaming states hand each block to a decoder and to the window that shows it.
class HicasAirBagChains {
public:
    static inline const QString kSelfDiagHICAS = QStringLiteral("frmSelfDiagHICAS");
    static inline const QString kDataDisplayHICAS = QStringLiteral("frmDataDisplayHICAS");
    static inline const QString kDataDisplayHICASmodern = QStringLiteral("frmDataDisplayHICASmodern");
    static inline const QString kDataLogHICAS = QStringLiteral("frmDataLogHICAS");
    static inline const QString kActiveTestHICAS = QStringLiteral("frmActiveTestHICAS");
    static inline const QString kSelfDiagAirBag = QStringLiteral("frmSelfDiagAirBag");
    static inline const QString kSelfDiagAirBagPast = QStringLiteral("frmSelfDiagAirBagPast");
    static inline const QString kDiscNoAirBag = QStringLiteral("frmDiscNoAirBag");

    // Installs the reply handlers of states 22-27, 29-35, 37-41, 52-57 and 62-69.
    HicasAirBagChains(EcuLink &link, WindowHost &host);

    EcuLink &link() { return link_; }

    // HICAS fault codes: 22, 23, 24.
    void stopDataSelfDiagHICAS();
    void SelfDiagHICAS1();
    void iniSelfDiagHICASstart();
    // HICAS code clearing: 25, 26, 27 (no window offers it).
    void StopDataClearDiagHICAS();
    void ClearDiagHICAS1();
    void ClearDiagHICASstart();
    // HICAS data display: 29, 30, 31. The stream feeds the window its chain opened
    // (classic or anti-aliased), whatever the design setting says later.
    void setDisplayWindow(const QString &name) { displayWindow_ = name; }
    void stopDataDataDispHICAS();
    void DataDispHICAS1();
    void iniDataDispHICASstart();
    // HICAS logging only: 32, 33, 34.
    void stopDataDataLogHICAS();
    void DataLogHICAS1();
    void iniDataLogHICASstart();
    // HICAS stream stop: 35.
    void stopDataHICAS();
    // HICAS simulated drive: 37 to 41.
    void stopDataActTestHICAS();
    void ActTestHICAS1();
    void ActTestHICAS2();
    void ActTestHICAS3();
    void ActTestHICASstart();
    // Air-bag current codes: 52, 53, 54.
    void stopDataSelfDiagAirBag();
    void SelfDiagAirBag1();
    void iniSelfDiagAirBagstart();
    // Air-bag code clearing: 55, 56, 57.
    void StopDataClearDiagAirBag();
    void ClearDiagAirBag1();
    void ClearDiagAirBagstart();
    // True once the unit has answered the clear command of the last clearing chain: with
    // 0x3E, or with another byte, which the chain itself reports as a failed clear.
    bool clearAnswered() const { return clearAnswered_; }
    // Air-bag past codes: 62 to 65.
    void stopDataSelfDiagAirBagPast();
    void SelfDiagAirBagPast1();
    void SelfDiagAirBagPast2();
    void iniSelfDiagAirBagPaststart();
    // Air-bag discriminated number: 66 to 69.
    void stopDataDiscNoAirBag();
    void DiscNoAirBag1();
    void DiscNoAirBag2();
    void iniDiscNoAirBagstart();

private:
    void step(std::int16_t state, int threshold, std::uint8_t byte);
    // A reply state: the next step once when the block holds the awaited byte.
    void onEach(int state, std::uint8_t awaited, void (HicasAirBagChains::*next)());
    // A clearing reply state: 0x3E runs `next`; a block without it adds the failure line to `window`.
    void onClearReply(int state, void (HicasAirBagChains::*next)(), const QString &window);
    void onCodeFrames(int state, bool (*decode)(const QByteArray &, units::DiagBuffer &), const QString &window);
    void showHicasFrame();

    EcuLink &link_;
    WindowHost &host_;
    QString displayWindow_;
    bool clearAnswered_ = false;
};
