/*
 * Builds the message in the order number, device path, reason. The number is checked before a
 * device is looked up; after that the diagnosis of the device picks the reason, and the caller's
 * own text is the last resort.
 */
#include "link/PortFailure.h"

#include "lang/Texts.h"
#include "platform/CommPort.h"
#include "platform/PortFault.h"

namespace portfailure {

QString describe(const QString &failure, int portNumber)
{
    QString text = langText(texts::PortNotOpened) + QLatin1Char(' ') + QString::number(portNumber);
    // For 0 or 256 the message ends here, with no device path in it and no diagnosis made.
    if (portNumber < 1 || portNumber > 255) // names no device
        return text + QStringLiteral(":\n") + langText(texts::PortNumberRange);
    const QString device = CommPort::devicePath(portNumber);
    text += QStringLiteral(" (") + device + QLatin1Char(')');
    const portfault::Diagnosis found = portfault::diagnose(device);
    switch (found.cause) {
    case portfault::Cause::NoSuchDevice:
        return text + QStringLiteral(":\n") + langText(texts::PortNoSuchDevice);
    case portfault::Cause::NotSerialDevice:
        return text + QStringLiteral(":\n") + langText(texts::PortNotSerial);
    case portfault::Cause::NoPermission:
        return text + QStringLiteral(":\n") +
               langText(texts::PortNoPermission)
                   .arg(found.group.isEmpty() ? QStringLiteral("dialout") : found.group);
    case portfault::Cause::Unknown:
        // Leaves the switch so that the failure text is appended below.
        break;
    }
    return text + QStringLiteral(":\n") + failure;
}

} // namespace portfailure
