#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "link/WindowHost.h"

// What the speed trial window offers the chain that feeds it.
class SpeedTrialView {
public:
    virtual ~SpeedTrialView() = default;
    // The speed just decoded (ParamValues cell 6); acts only while a trial is armed.
    virtual void checkSpeed(const float &speed) = 0;
};

// What the trip computer window offers the chain that feeds it.
class TripView {
public:
    virtual ~TripView() = default;
    // One sample of ParamValues cells 0, 6 and 12 over the time since the last one.
    virtual void setTripDisplay() = 0;
};

// The receive states of the speed trial (124 to 126, then 5 for every streamed
// block) and of the trip computer (160, 161/162 over the request list, then 163).
class DrivingStates {
public:
    static inline const QString kTrialWindow = QStringLiteral("frmTimeTrial");
    static inline const QString kTripWindow = QStringLiteral("frmTrip");

    DrivingStates(EcuLink &link, MainView &view, WindowHost &host);

private:
    // Shows the window; false when it is not there afterwards (not built, or could not start).
    bool open(const QString &name);

    EcuLink &link_;
    MainView &view_;
    WindowHost &host_;
};
