#include "ptyhost.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ptyhost {

namespace {

// Beyond this many bytes waiting on the slave side nobody reads the line. (The
// count seen there stops at the line discipline's 4 KiB; more would queue unseen.)
constexpr int kMaxPendingOnLine = 2048;

volatile std::sig_atomic_t g_signalled = 0;

void onSignal(int)
{
    g_signalled = 1;
}

} // namespace

double nowSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void reply(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

PtyHost::~PtyHost()
{
    closeLine();
}

bool PtyHost::open(const std::string& linkPath)
{
    int m = -1, sl = -1;
    char name[256] = {};
    if (openpty(&m, &sl, name, nullptr, nullptr) != 0) {
        std::perror((program_ + ": openpty").c_str());
        return false;
    }
    master_ = m;
    slave_ = sl;
    slavePath_ = name;

    // Raw on both ends: no echo, no line discipline, bytes pass unchanged, and
    // a read on the slave side returns as soon as one byte is there.
    for (int fd : {slave_, master_}) {
        termios tio{};
        if (tcgetattr(fd, &tio) == 0) {
            cfmakeraw(&tio);
            tio.c_cc[VMIN] = 1;
            tio.c_cc[VTIME] = 0;
            tcsetattr(fd, TCSANOW, &tio);
        }
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);

    if (!linkPath.empty()) {
        ::unlink(linkPath.c_str());
        if (::symlink(slavePath_.c_str(), linkPath.c_str()) != 0) {
            std::perror((program_ + ": symlink").c_str());
            return false;
        }
        linkPath_ = linkPath;
    }
    return true;
}

std::size_t PtyHost::roomOnLine() const
{
    if (master_ < 0)
        return 0;
    int pending = 0;
    if (ioctl(slave_, FIONREAD, &pending) != 0)
        return std::numeric_limits<std::size_t>::max();
    return pending >= kMaxPendingOnLine ? 0 : std::size_t(kMaxPendingOnLine - pending);
}

ssize_t PtyHost::write(const Byte* data, std::size_t size)
{
    if (master_ < 0) {
        errno = EBADF;
        return -1;
    }
    return ::write(master_, data, size);
}

void PtyHost::closeLine()
{
    if (master_ < 0)
        return;
    ::close(master_);
    ::close(slave_);
    master_ = -1;
    slave_ = -1;
}

int PtyHost::run(const std::string& linkPath, const Turn& turn, const Received& received,
                 const ControlLine& control)
{
    if (!open(linkPath))
        return 1;
    // SIGTERM and SIGINT get through only while the loop waits: one that comes
    // between the check and the wait still ends the wait at once. Set before
    // READY, so a stop right after it still removes the link.
    sigset_t block, orig;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigprocmask(SIG_BLOCK, &block, &orig);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("READY %s\n", slavePath_.c_str());
    std::fflush(stdout);
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    while (!stop_ && !g_signalled) {
        const double wait = std::max(0.0, turn(nowSeconds()));

        pollfd fds[2];
        int nfds = 0;
        int lineIdx = -1, controlIdx = -1;
        if (master_ >= 0) {
            lineIdx = nfds;
            fds[nfds++] = {master_, POLLIN, 0};
        }
        if (controlOpen_) {
            controlIdx = nfds;
            fds[nfds++] = {STDIN_FILENO, POLLIN, 0};
        }
        timespec ts{};
        ts.tv_sec = time_t(wait);
        ts.tv_nsec = long((wait - double(ts.tv_sec)) * 1e9);

        const int r = ppoll(fds, nfds_t(nfds), &ts, &orig);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            std::perror((program_ + ": ppoll").c_str());
            break;
        }
        // A wait that finds input ready at once leaves a signal pending, not
        // delivered: a line or stdin that never falls quiet must not keep a
        // stop away.
        sigset_t pending;
        if (sigpending(&pending) == 0
            && (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1))
            break;
        if (lineIdx >= 0 && (fds[lineIdx].revents & POLLIN))
            readLine(received);
        if (controlIdx >= 0 && (fds[controlIdx].revents & (POLLIN | POLLHUP | POLLERR)))
            readControl(control);
    }
    removeLink();
    return 0;
}

void PtyHost::readLine(const Received& received)
{
    Byte buf[256];
    // The handler may close the line (a pulled cable): then nothing more is read.
    while (master_ >= 0) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return;   // nothing more for now, or no client at the moment (EIO)
        received(buf, std::size_t(n));
    }
}

void PtyHost::readControl(const ControlLine& control)
{
    char buf[512];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return;
        n = 0;
    }
    if (n == 0) {
        controlOpen_ = false;
        if (!controlBuffer_.empty())
            control(controlBuffer_);
        controlBuffer_.clear();
        if (stopOnControlEnd_)
            stop_ = true;
        return;
    }
    controlBuffer_.append(buf, std::size_t(n));
    std::size_t nl;
    while ((nl = controlBuffer_.find('\n')) != std::string::npos) {
        std::string line = controlBuffer_.substr(0, nl);
        controlBuffer_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        control(line);
    }
}

// Only a link that still points at this line's device: another simulator may
// have taken the path over since.
void PtyHost::removeLink()
{
    if (linkPath_.empty())
        return;
    char target[512];
    const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (n > 0) {
        target[n] = 0;
        if (slavePath_ == target)
            ::unlink(linkPath_.c_str());
    }
    linkPath_.clear();
}

PacedOutput::PacedOutput(PtyHost& host, double bytesPerSecond)
    : host_(host), bytesPerSecond_(bytesPerSecond), lastCredit_(nowSeconds())
{
}

void PacedOutput::queue(const std::vector<Byte>& bytes)
{
    if (host_.roomOnLine() == 0)
        return;   // nobody reading: lost on the wire
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

double PacedOutput::wait(double untilDue) const
{
    double wait = untilDue;
    if (!out_.empty())
        wait = std::min(wait, 1.0 / bytesPerSecond_);
    wait = std::clamp(wait, 0.0002, 0.2);
    return std::ceil(wait * 1000.0) / 1000.0;
}

void PacedOutput::flush(double now)
{
    credit_ = std::min(credit_ + (now - lastCredit_) * bytesPerSecond_, 4.0);
    lastCredit_ = now;
    while (!out_.empty() && credit_ >= 1.0) {
        const Byte b = out_.front();
        if (host_.write(&b, 1) != 1)
            break;
        out_.pop_front();
        credit_ -= 1.0;
    }
    if (out_.empty())
        credit_ = std::min(credit_, 1.0);
}

} // namespace ptyhost
