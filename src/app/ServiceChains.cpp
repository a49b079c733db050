#include "app/ServiceChains.h"

#include "tools/ActiveTestStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/SelfDiagStates.h"

struct ServiceChains::Installed {
    Installed(EcuLink &link, MainView &view, WindowHost &host)
        : selfDiag(link, view, host), activeTest(link, view, host), memoryRead(link, view, host)
    {
    }

    SelfDiagStates selfDiag;
    ActiveTestStates activeTest;
    MemoryReadStates memoryRead;
};

ServiceChains::ServiceChains(EcuLink &link, MainView &view, WindowHost &host)
    : installed_(std::make_unique<Installed>(link, view, host))
{
}

ServiceChains::~ServiceChains() = default;
