#pragma once
#include "driving/WideBandControl.h"
#include "driving/WideBandNotice.h"
#include "driving/WideBandView.h"

#include <cstdint>
#include <functional>

class WideBandReadings;

// The Innovate controller through the maker's control: finds the configured
// port by name, connects, picks the lambda input and turns every new sample
// into the wide-band readings and the main window's ratio label. The control's time-out
// (the controller stopped sending) takes the ratio off the screen until samples come again.
class InnovateLink {
public:
    using Tell = std::function<void(const WideBandNotice &)>;
    // `stepProgress` steps the wide-band activity bar, shared with the TechEdge link; `tell`
    // hands on what the user must be told.
    InnovateLink(WideBandControl &mts, WideBandView &view, WideBandReadings &readings, std::function<void()> stepProgress,
                 Tell tell);

    void connectController();
    void MTS1_ConnectResult(std::int32_t result);
    void MTS1_Timeout();
    void MTS1_SampleReady();
    void findMTSLambda();

    // The input that carries lambda; searched afresh at every connection, 0 when none.
    int mtsChannel = 0;

private:
    WideBandControl &mts_;
    WideBandView &view_;
    WideBandReadings &readings_;
    std::function<void()> stepProgress_;
    Tell tell_;
    bool silent_ = false;
};
