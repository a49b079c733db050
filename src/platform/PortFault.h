#pragma once
#include <QString>

// Why a serial device could not be opened, found by looking at the device itself: the
// port's own error does not tell a missing device from one that is not a serial line,
// nor a port held by another program from one the user may not use.
namespace portfault {

enum class Cause {
    NoSuchDevice,
    NotSerialDevice,
    NoPermission, // see `group` and `owner`
    Unknown,      // the device looks usable: held by another program, or locked
};

struct Diagnosis {
    Cause cause = Cause::Unknown;
    // The group whose members may read and write the device; empty when its mode bits give
    // its group no such right, or the group is root's (joining root is no advice).
    QString group;
    // The device's owner, and its mode ("crw-------"), for telling who may use it.
    QString owner;
    QString mode;
    // The device a link points to (/dev/serial/by-id/... to /dev/ttyUSB0); empty for no link.
    QString target;
};

Diagnosis diagnose(const QString &devicePath);

// The NoPermission diagnosis of a device with POSIX mode bits `mode`, group id `gid` and the
// names given: the group only where its bits let it read and write, and never root's (id 0).
Diagnosis noPermission(unsigned mode, unsigned gid, const QString &group, const QString &owner, const QString &target);

} // namespace portfault
