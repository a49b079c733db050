/*
 * Builds the five groups of service-tool states on one link and one main view, and keeps them
 * alive as long as the ServiceChains object.
 */
#include "app/ServiceChains.h"

struct ServiceChains::Installed {
    Installed(ChainExchange &link, MainView &view, ServiceWindows &&w)
        : selfDiag(link, view, std::move(w.selfDiag)), activeTest(link, view, std::move(w.activeTest)),
          memoryRead(link, view, std::move(w.memoryRead)), mapTrace(link, view, std::move(w.mapTrace)),
          driving(link, view, std::move(w.driving))
    {
    }

    SelfDiagStates selfDiag;
    ActiveTestStates activeTest;
    MemoryReadStates memoryRead;
    MapTraceStates mapTrace;
    DrivingStates driving;
};

ServiceChains::ServiceChains(ChainExchange &link, MainView &view, ServiceWindows windows)
    : installed_(std::make_unique<Installed>(link, view, std::move(windows)))
{
}

// Defaulted here, where Installed is complete, because unique_ptr cannot delete an incomplete
// type.
ServiceChains::~ServiceChains() = default;
