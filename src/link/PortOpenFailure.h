#pragma once
#include "platform/CommPort.h"
#include "platform/PortFault.h"

#include <QString>

// What a message says when a port does not open. A port that failed to open is named with its
// device and the cause.
QString portOpenFailureText(const CommPort::OpenResult &result, int portNumber);
// "Unexpected error" and the number of a failure no other message names.
QString unexpectedErrorText(int number);

// What follows "Could not open port N (device)" for a device the user may not use: the device
// a link points to, then the group to join where that group may use it, otherwise who may.
QString noPermissionAdvice(const portfault::Diagnosis &found);
