#pragma once
#include <QString>

// The message for a port that did not open: the port's number, its device and why it
// could not be opened, with what the user can do about it.
namespace portfailure {

// `failure` is the port's own failure text, kept where the device gives no clearer cause.
QString describe(const QString &failure, int portNumber);

} // namespace portfailure
