#pragma once
#include "link/MainView.h"

#include <QByteArray>

// Reading the units' information frames, and the function-button groups.
namespace ident {

// Engine, first information block: Diesel from bit 4 of data byte 0, then the
// catalogue is rebuilt for that engine. A block without a frame changes nothing.
void getEcuType(const QByteArray &receivedBlock);
// Engine idle stream: on the first frame after a connect or function start,
// shows the part-number suffix and enables the engine buttons.
void showEcuNo(const QByteArray &receivedBlock, MainView &view);
void getConnectHICAS(const QByteArray &receivedBlock, MainView &view);
void getConnectAirBag(const QByteArray &receivedBlock, MainView &view);
// Marks the entries that have no register of their own at the end of the probe.
void setGaugeValid();

void disableEngineButtons(MainView &view);
void disableHicasButtons(MainView &view);
void enableHicasButtons(MainView &view);
void disableAirBagButtons(MainView &view);
void enableAirBagButtons(MainView &view);

} // namespace ident
