#pragma once

// What a dashboard offers the chain that feeds it.
class DashDisplay {
public:
    virtual ~DashDisplay() = default;
    virtual void setDashDisplay() = 0;
};
