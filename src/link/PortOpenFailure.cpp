#include "link/PortOpenFailure.h"

#include "lang/Texts.h"
#include "platform/CommPort.h"
#include "platform/PortFault.h"

namespace {

// The port's number, its device and why it could not be opened, with what the user can do
// about it; `failure` is kept where the device gives no clearer cause.
QString describe(const QString &failure, int portNumber)
{
    QString text = langText(texts::PortNotOpened) + QLatin1Char(' ') + QString::number(portNumber);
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
        return text + noPermissionAdvice(found);
    case portfault::Cause::Unknown:
        break;
    }
    return text + QStringLiteral(":\n") + failure;
}

} // namespace

QString noPermissionAdvice(const portfault::Diagnosis &found)
{
    QString text;
    if (!found.target.isEmpty())
        text += QStringLiteral(", ") + langText(texts::PortLinksTo).arg(found.target);
    // Joining a group helps only where that group may read and write the device.
    if (!found.group.isEmpty())
        return text + QStringLiteral(":\n") + langText(texts::PortNoPermission).arg(found.group);
    return text + QStringLiteral(":\n") +
           langText(texts::PortOwnerOnly).arg(found.owner.isEmpty() ? QStringLiteral("?") : found.owner, found.mode);
}

QString portOpenFailureText(int failure, int portNumber)
{
    QString text;
    if (failure == CommPort::kInvalidPortNumber)
        text = langText(texts::InvalidPortNumber);
    else if (failure == CommPort::kPortAlreadyOpen)
        text = langText(texts::PortAlreadyOpen);
    else
        text = langText(texts::UnexpectedError) + QString::number(failure);
    // A port that did not open (CommPort's failures from 8000 on): which one, and why.
    return failure >= 8000 ? describe(text, portNumber) : text;
}
