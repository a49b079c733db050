#pragma once

// What a live data window offers the chain that feeds it.
class LiveDisplay {
public:
    virtual ~LiveDisplay() = default;
    virtual void setDataDisplay() = 0;
};
