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

QString unexpectedErrorText(int number) { return langText(texts::UnexpectedError) + QString::number(number); }

QString portOpenFailureText(const CommPort::OpenResult &result, int portNumber)
{
    // The numbers are those the messages have always shown for these failures.
    switch (result.failure) {
    case CommPort::OpenFailure::None:
        return {};
    case CommPort::OpenFailure::InvalidPortNumber:
        return describe(langText(texts::InvalidPortNumber), portNumber);
    case CommPort::OpenFailure::AlreadyOpen:
        return describe(langText(texts::PortAlreadyOpen) +
                            QStringLiteral(". Another program, or the wide-band controller's link, holds it: close "
                                           "that program, or give each link its own port in Settings > "
                                           "Communication."),
                        portNumber);
    case CommPort::OpenFailure::InvalidSettings:
        return unexpectedErrorText(380);
    case CommPort::OpenFailure::Device:
        return describe(unexpectedErrorText(8000 + int(result.deviceError)), portNumber);
    }
    return {};
}
