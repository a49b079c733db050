#include "app/ServiceChains.h"

#include "driving/DrivingStates.h"
#include "tools/ActiveTestStates.h"
#include "tools/MapTraceStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/SelfDiagStates.h"

struct ServiceChains::Installed {
    Installed(EcuLink &link, MainView &view, WindowHost &host)
        : selfDiag(link, view, host), activeTest(link, view, host), memoryRead(link, view, host),
          mapTrace(link, view, host), driving(link, view, host)
    {
    }

    SelfDiagStates selfDiag;
    ActiveTestStates activeTest;
    MemoryReadStates memoryRead;
    MapTraceStates mapTrace;
    DrivingStates driving;
};

ServiceChains::ServiceChains(EcuLink &link, MainView &view, WindowHost &host)
    : installed_(std::make_unique<Installed>(link, view, host))
{
}

ServiceChains::~ServiceChains() = default;
