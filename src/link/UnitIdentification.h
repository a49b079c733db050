#pragma once
#include "link/MainView.h"

#include <QByteArray>

// Reading the units' information frames, and switching each unit's functions.
namespace ident {

// Engine, first information block: diesel from bit 4 of data byte 0 into `prefs`, then the
// catalogue is rebuilt for that engine, with `selections`. A block without a frame changes nothing.
void getEcuType(const QByteArray &receivedBlock, UserPreferences &prefs, GaugeSelections &selections);
// Engine idle stream: on the first frame after a connect or function start,
// shows the part-number suffix and offers the engine's functions.
void showEcuNo(const QByteArray &receivedBlock, MainView &view);
void getConnectHICAS(const QByteArray &receivedBlock, MainView &view);
void getConnectAirBag(const QByteArray &receivedBlock, MainView &view);
// Marks the entries that have no register of their own at the end of the probe.
void setGaugeValid(const UserPreferences &prefs);

// The engine's functions go with the trip computer.
void disableEngineFunctions(MainView &view);
void disableHicasFunctions(MainView &view);
void enableHicasFunctions(MainView &view);
void disableAirBagFunctions(MainView &view);
void enableAirBagFunctions(MainView &view);

} // namespace ident
