#pragma once
#include <QString>

// Why a serial device could not be opened, found by looking at the device itself: the
// port's own error does not tell a missing device from one that is not a serial line,
// nor a port held by another program from one the user may not use.
namespace portfault {

enum class Cause {
    NoSuchDevice,
    NotSerialDevice,
    NoPermission, // `group` names the group that may use it, when it has one
    Unknown,      // the device looks usable: held by another program, or locked
};

struct Diagnosis {
    Cause cause = Cause::Unknown;
    QString group;
};

Diagnosis diagnose(const QString &devicePath);

} // namespace portfault
