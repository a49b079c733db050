#pragma once
#include <QString>

// What a message says when a port does not open, for a failure number of CommPort::setPortOpen
// (or the number of a port setting that does not read). A port that failed to open is named
// with its device and the cause.
QString portOpenFailureText(int failure, int portNumber);
