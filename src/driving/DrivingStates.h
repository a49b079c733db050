#pragma once
#include "link/ChainExchange.h"
#include "link/MainView.h"
#include "display/ChainWindow.h"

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

// The windows the driving chains feed.
struct DrivingWindows {
    ChainWindow<SpeedTrialView> trial;
    ChainWindow<TripView> trip;
};

// The receive states of the speed trial and of the trip computer: the stop answer
// opens the window, the registers are requested, then every streamed block is read.
class DrivingStates {
public:
    // Speed trial: the speed register alone.
    enum class TrialStep {
        kTrialEntry,
        kTrialCommand, // 0x5A's echo
        kTrialEcho,    // the speed register's echo
        kTrialStream,
    };
    friend constexpr const char *receiveChainName(TrialStep) { return "speed trial"; }
    using enum TrialStep;
    // Trip computer: command and echo for each register of the request list.
    enum class TripStep {
        kTripEntry,
        kTripCommand,
        kTripEcho,
        kTripStream,
    };
    friend constexpr const char *receiveChainName(TripStep) { return "trip computer"; }
    using enum TripStep;

    static inline const QString kTrialWindow = QStringLiteral("SpeedTrialWindow");
    static inline const QString kTripWindow = QStringLiteral("TripComputerWindow");

    DrivingStates(ChainExchange &link, MainView &view, DrivingWindows windows);

private:
    ChainExchange &link_;
    MainView &view_;
    DrivingWindows windows_;
};
