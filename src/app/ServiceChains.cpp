#include "app/ServiceChains.h"

#include "tools/SelfDiagStates.h"

struct ServiceChains::Installed {
    Installed(EcuLink &link, MainView &view, WindowHost &host) : selfDiag(link, view, host) {}

    SelfDiagStates selfDiag;
};

ServiceChains::ServiceChains(EcuLink &link, MainView &view, WindowHost &host)
    : installed_(std::make_unique<Installed>(link, view, host))
{
}

ServiceChains::~ServiceChains() = default;
