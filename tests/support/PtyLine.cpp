/*
 * Sets up a pseudo-terminal, keeps both ends open and gathers what arrives at the far end in one
 * growing buffer. sent() drains the line into that buffer, and take() and sentSoFar() build on it.
 * A failure on the far side leaves near_ at -1, so ready() stays false.
 */
#include "support/PtyLine.h"

#include "platform/CommPort.h"
#include "platform/SettingsStore.h"

#include <QtGlobal>

#include "support/WaitFor.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyLine::PtyLine(int portNumber) : portNumber_(portNumber)
{
    far_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (far_ < 0 || ::grantpt(far_) != 0 || ::unlockpt(far_) != 0)
        return;
    device_ = QString::fromLocal8Bit(::ptsname(far_));
    near_ = ::open(::ptsname(far_), O_RDWR | O_NOCTTY);
    // Raw mode keeps the terminal from echoing, translating line ends or holding bytes back for a
    // whole line, which would alter binary traffic.
    termios raw{};
    ::tcgetattr(near_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(near_, TCSANOW, &raw);
    if (portNumber_ > 0)
        settings::write("Ports", QString::number(portNumber_), device_);
}

PtyLine::~PtyLine()
{
    if (near_ >= 0)
        ::close(near_);
    if (far_ >= 0)
        ::close(far_);
}

bool PtyLine::open(CommPort &port, const QString &settings) const
{
    port.setPortNumber(portNumber_);
    port.setSettings(settings);
    return ready() && port.open().opened();
}

QByteArray PtyLine::sent()
{
    char buf[256];
    ssize_t n;
    // The far end does not block, so the loop ends as soon as nothing is waiting.
    while ((n = ::read(far_, buf, sizeof buf)) > 0)
        written_.append(buf, qsizetype(n));
    return written_;
}

QByteArray PtyLine::sentSoFar()
{
    // The line keeps the order of what its near side is given, from the program or from here.
    static const QByteArray kMark = QByteArrayLiteral("\xA7\x00\x5B\x00\xA7\x00");
    if (::write(near_, kMark.constData(), std::size_t(kMark.size())) != kMark.size())
        return sent();
    QElapsedTimer waited;
    waited.start();
    while (!sent().endsWith(kMark) && waited.elapsed() < testwait::limitMs()) {
        pollfd far{far_, POLLIN, 0};
        ::poll(&far, 1, 50);
    }
    // Takes the mark off again once it has arrived; without it, after a timeout, nothing is cut.
    written_.chop(written_.endsWith(kMark) ? kMark.size() : 0);
    return written_;
}

QByteArray PtyLine::take()
{
    const QByteArray all = sent();
    const QByteArray fresh = all.mid(taken_);
    // With 5 bytes taken before and 8 now in the buffer, mid(5) returned the last 3 and the next
    // take starts at 8.
    taken_ = all.size();
    return fresh;
}

void PtyLine::reply(const QByteArray &bytes) const
{
    if (::write(far_, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
        qWarning("short write to the line");
}
