#include "app/ServiceChains.h"

struct ServiceChains::Installed {
    Installed(EcuLink &, MainView &, WindowHost &) {}
};

ServiceChains::ServiceChains(EcuLink &link, MainView &view, WindowHost &host)
    : installed_(std::make_unique<Installed>(link, view, host))
{
}

ServiceChains::~ServiceChains() = default;
