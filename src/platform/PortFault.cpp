/*
 * Finds why a port would not open through checks that go from the path to the device: existence,
 * character device, access rights, then a trial open to see whether it is a terminal. The first
 * check that fails decides the cause, and only a permission failure fills in the other fields.
 * Outside Unix, existence alone is checked.
 */
#include "platform/PortFault.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace portfault {

namespace {

// "crw-rw----": the kind (c for a character device), then owner, group and others.
QString modeText(unsigned mode)
{
    constexpr unsigned kCharacterDevice = 0020000;
    constexpr unsigned kKindBits = 0170000;
    QString text = (mode & kKindBits) == kCharacterDevice ? QStringLiteral("c") : QStringLiteral("-");
    const char letters[] = "rwxrwxrwx";
    // The mask moves from the owner's read bit down to the others' execute bit, so permission bits
    // 0660 give "rw-rw----".
    for (int i = 0; i < 9; ++i)
        text += (mode & (0400u >> i)) ? QLatin1Char(letters[i]) : QLatin1Char('-');
    return text;
}

} // namespace

Diagnosis noPermission(unsigned mode, unsigned gid, const QString &group, const QString &owner, const QString &target)
{
    Diagnosis found;
    found.cause = Cause::NoPermission;
    constexpr unsigned kGroupReadWrite = 0060;
    if ((mode & kGroupReadWrite) == kGroupReadWrite && gid != 0)
        found.group = group;
    found.owner = owner;
    found.mode = modeText(mode);
    found.target = target;
    return found;
}

Diagnosis diagnose(const QString &devicePath)
{
    const QFileInfo info(devicePath);
    if (!info.exists())
        return {Cause::NoSuchDevice, {}, {}, {}, {}};
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(devicePath);
    struct stat st {};
    // stat follows links, so the mode and group id are those of the device itself.
    if (::stat(path.constData(), &st) != 0)
        return {Cause::NoSuchDevice, {}, {}, {}, {}};
    if (!S_ISCHR(st.st_mode))
        return {Cause::NotSerialDevice, {}, {}, {}, {}};
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        const QFileInfo device(info.canonicalFilePath());
        const QString target = info.isSymLink() && device.absoluteFilePath() != info.absoluteFilePath()
                                   ? device.absoluteFilePath()
                                   : QString();
        return noPermission(unsigned(st.st_mode), unsigned(st.st_gid), device.group(), device.owner(), target);
    }
    // Without blocking: a modem line without carrier would wait here.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // A failed open is no finding of its own and falls through to Unknown.
    if (fd >= 0) {
        // A character device need not be a terminal: /dev/null passes the earlier test and is
        // caught here.
        const bool terminal = ::isatty(fd) != 0;
        ::close(fd);
        if (!terminal)
            return {Cause::NotSerialDevice, {}, {}, {}, {}};
    }
#endif
    return {Cause::Unknown, {}, {}, {}, {}};
}

} // namespace portfault
