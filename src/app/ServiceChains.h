#pragma once
#include "link/ChainExchange.h"
#include "link/MainView.h"
#include "driving/DrivingStates.h"
#include "tools/ActiveTestStates.h"
#include "tools/MapTraceStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/SelfDiagStates.h"

#include <memory>

// The windows the service tools drive, each as its chain needs it.
struct ServiceWindows {
    ChainWindow<SelfDiagView> selfDiag;
    ActiveTestWindows activeTest;
    MemoryReadWindows memoryRead;
    ChainWindow<MapTraceView> mapTrace;
    DrivingWindows driving;
};

// The receive states of the engine's service tools, installed on the link
// beside the connect and live data states.
class ServiceChains {
public:
    ServiceChains(ChainExchange &link, MainView &view, ServiceWindows windows);
    ~ServiceChains();

private:
    struct Installed;
    std::unique_ptr<Installed> installed_;
};
