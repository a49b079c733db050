#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "display/WindowHost.h"

// What the speed trial window offers the chain that feeds it.
class SpeedTrialView {
public:
    virtual ~SpeedTrialView() = default;
    // The speed just decoded (value 6); acts only while a trial is armed.
    virtual void checkSpeed(const float &speed) = 0;
};

// What the trip computer window offers the chain that feeds it.
class TripView {
public:
    virtual ~TripView() = default;
    // One sample of values 0, 6 and 12 over the time since the last one.
    virtual void setTripDisplay() = 0;
};

// The receive states of the speed trial and of the trip computer: the stop answer
// opens the window, the registers are requested, then every streamed block is read.
class DrivingStates {
public:
    // Speed trial: the speed register alone.
    static constexpr std::int16_t kTrialEntry = 124;
    static constexpr std::int16_t kTrialCommand = 125; // 0x5A's echo
    static constexpr std::int16_t kTrialEcho = 126;    // the speed register's echo
    static constexpr std::int16_t kTrialStream = 5;
    // Trip computer: command and echo for each register of the request list.
    static constexpr std::int16_t kTripEntry = 160;
    static constexpr std::int16_t kTripCommand = 161;
    static constexpr std::int16_t kTripEcho = 162;
    static constexpr std::int16_t kTripStream = 163;

    static inline const QString kTrialWindow = QStringLiteral("SpeedTrialWindow");
    static inline const QString kTripWindow = QStringLiteral("TripComputerWindow");

    DrivingStates(EcuLink &link, MainView &view, WindowHost &host);

private:
    // Shows the window; false when it is not there afterwards (not built, or could not start).
    bool open(const QString &name);

    EcuLink &link_;
    MainView &view_;
    WindowHost &host_;
};
