#pragma once

// What the HICAS active-test window offers the simulated drive.
class SimulatedDriveView {
public:
    virtual ~SimulatedDriveView() = default;
    // Switches the SIMULATED DRIVE button on.
    virtual void enableSimulatedDrive() = 0;
};
