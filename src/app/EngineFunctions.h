#pragma once
#include "link/ChainExchange.h"
#include "link/MainView.h"

// Starting the engine's stream functions: check the selection, build the
// request list, mark the part number as to be read again, and send the stop
// byte with the function's entry state. The receive states take it from there.
namespace engine {

enum class Function { DataDisplay, DataLogging, DashBoard, Trip, SpeedTrial, SelfDiag, RomData, AddressWatch, MapTrace };

// The entry state of a function's chain.
ReceiveState entryState(Function function);

// False when the selection check refused it (its message has been shown) or the list could not be built.
bool start(Function function, ChainExchange &link, MainView &view);

} // namespace engine
