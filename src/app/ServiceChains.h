#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "display/WindowHost.h"

#include <memory>

// The receive states of the engine's service tools, installed on the link
// beside the connect and live data states.
class ServiceChains {
public:
    ServiceChains(EcuLink &link, MainView &view, WindowHost &host);
    ~ServiceChains();

private:
    struct Installed;
    std::unique_ptr<Installed> installed_;
};
