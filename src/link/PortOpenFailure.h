#pragma once
#include "platform/PortFault.h"

#include <QString>

// What a message says when a port does not open, for a failure number of CommPort::setPortOpen
// (or the number of a port setting that does not read). A port that failed to open is named
// with its device and the cause.
QString portOpenFailureText(int failure, int portNumber);

// What follows "Could not open port N (device)" for a device the user may not use: the device
// a link points to, then the group to join where that group may use it, otherwise who may.
QString noPermissionAdvice(const portfault::Diagnosis &found);
