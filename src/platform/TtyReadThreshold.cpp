/*
 * Wraps the terminal calls that let a reader sleep until enough bytes are buffered and then take
 * them without blocking. The descriptor from openForReading goes into every other call and has to
 * end in closeHandle; nothing else is kept here between calls. setReadMinimum sets when the line
 * shows as readable, readPending empties it, and the failure that gives is what deviceGone judges.
 * Without Q_OS_UNIX, stubs answer with -1, false, 0 or no bytes.
 */
#include "platform/TtyReadThreshold.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace tty {

#ifdef Q_OS_UNIX

int openForReading(const QString &path)
{
    // O_NONBLOCK also keeps the open itself from waiting for a carrier, and O_NOCTTY keeps the
    // device from becoming the program's controlling terminal. An open broken off by a signal is
    // tried again.
    int handle;
    do
        handle = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    return handle;
}

void closeHandle(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

bool enableReceiver(int handle)
{
    termios settings{};
    if (handle < 0 || ::tcgetattr(handle, &settings) != 0)
        return false;
    // The settings are read first and written back whole, so the speed and framing already set
    // stay as they are.
    settings.c_cflag |= CREAD;
    return ::tcsetattr(handle, TCSANOW, &settings) == 0;
}

void discardInput(int handle)
{
    if (handle >= 0)
        ::tcflush(handle, TCIFLUSH);
}

bool setReadMinimum(int handle, int count)
{
    termios settings{};
    if (handle < 0 || ::tcgetattr(handle, &settings) != 0)
        return false;
    // Clamped before the cast because cc_t holds one byte: 300 becomes 255, where a bare cast
    // would give 44.
    settings.c_cc[VMIN] = cc_t(qBound(0, count, kMaxReadMinimum));
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(handle, TCSANOW, &settings) == 0;
}

int pendingBytes(int handle)
{
    int count = 0;
    // A device that cannot be asked counts as empty, so 0 does not prove that the line still
    // works.
    if (handle < 0 || ::ioctl(handle, FIONREAD, &count) != 0)
        return 0;
    return qMax(count, 0);
}

QByteArray readPending(int handle, int *failure)
{
    QByteArray bytes;
    int stopped = 0;
    if (handle >= 0) {
        // The handle does not block: a read returns what is there, below the minimum too. A
        // terminal may hand over fewer bytes than it holds in one read, so read until it is empty.
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(handle, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, qsizetype(n));
            } else if (n == 0) {
                // No minimum (0) reads nothing from an empty device; with one, only a hang-up does.
                stopped = kEndOfLine;
                break;
            } else if (errno != EINTR) {
                // EAGAIN is the normal end, the device being emptied, and is reported as 0. Bytes
                // gathered before a real error are still returned with it.
                stopped = errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
                break;
            }
        }
    }
    if (failure)
        *failure = stopped;
    return bytes;
}

bool deviceGone(int handle, int failure)
{
    if (failure == EIO || failure == ENXIO || failure == ENODEV || failure == EBADF)
        return true;
    // An end of line alone proves nothing, as a minimum of 0 gives it on an idle device too, so
    // the device itself is asked.
    if (failure != kEndOfLine || handle < 0)
        return false;
    // No events are requested: poll reports hang-up, error and invalid handle regardless, and the
    // timeout of 0 makes it return at once.
    pollfd device{handle, 0, 0};
    return ::poll(&device, 1, 0) > 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

#else

int openForReading(const QString &) { return -1; }
void closeHandle(int) {}
bool enableReceiver(int) { return false; }
void discardInput(int) {}
bool setReadMinimum(int, int) { return false; }
int pendingBytes(int) { return 0; }
QByteArray readPending(int, int *failure)
{
    if (failure)
        *failure = 0;
    return {};
}
bool deviceGone(int, int) { return false; }

#endif

} // namespace tty
