#include "platform/TtyReadThreshold.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace tty {

#ifdef Q_OS_UNIX

bool setReadMinimum(int handle, int count)
{
    termios settings{};
    if (handle < 0 || ::tcgetattr(handle, &settings) != 0)
        return false;
    settings.c_cc[VMIN] = cc_t(qBound(0, count, kMaxReadMinimum));
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(handle, TCSANOW, &settings) == 0;
}

int pendingBytes(int handle)
{
    int count = 0;
    if (handle < 0 || ::ioctl(handle, FIONREAD, &count) != 0)
        return 0;
    return qMax(count, 0);
}

QByteArray readPending(int handle)
{
    QByteArray bytes;
    if (handle < 0)
        return bytes;
    // The handle does not block: a read returns what is there, below the minimum too. A
    // terminal may hand over fewer bytes than it holds in one read, so read until it is empty.
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(handle, chunk, sizeof chunk);
        if (n > 0)
            bytes.append(chunk, qsizetype(n));
        else if (!(n < 0 && errno == EINTR))
            return bytes; // empty now, or a failure the port's own reader reports
    }
}

bool readableNow(int handle)
{
    if (handle < 0)
        return true;
    pollfd device{handle, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&device, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready != 0; // a failed poll lets the reader find out what is wrong
}

#else

bool setReadMinimum(int, int) { return false; }
int pendingBytes(int) { return 0; }
QByteArray readPending(int) { return {}; }
bool readableNow(int) { return true; }

#endif

} // namespace tty
