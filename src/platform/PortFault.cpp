#include "platform/PortFault.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace portfault {

Diagnosis diagnose(const QString &devicePath)
{
    const QFileInfo info(devicePath);
    if (!info.exists())
        return {Cause::NoSuchDevice, {}};
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(devicePath);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {Cause::NoSuchDevice, {}};
    if (!S_ISCHR(st.st_mode))
        return {Cause::NotSerialDevice, {}};
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return {Cause::NoPermission, info.group()};
    // Without blocking: a modem line without carrier would wait here.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const bool terminal = ::isatty(fd) != 0;
        ::close(fd);
        if (!terminal)
            return {Cause::NotSerialDevice, {}};
    }
#endif
    return {Cause::Unknown, {}};
}

} // namespace portfault
