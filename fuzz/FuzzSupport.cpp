/*
 * Sets up a process in which the program's code can run repeatedly without a display, a user or a
 * device. A target calls initialise() once; it creates the temporary folder that folder() and
 * writeFile() then depend on, and replaces the message box and tick sources. Pty holds both ends
 * of a pseudo-terminal: bytes written to the master reach the program, and its replies are read
 * back there. Its transfers progress by running the Qt event loop, on which the program does its
 * reading.
 */
#include "FuzzSupport.h"

#include "params/SharedData.h"
#include "lang/LangTable.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace fuzz {
namespace {

// Null until initialise() has run; destroying it at exit removes the folder with its contents.
std::unique_ptr<QTemporaryDir> g_dir;

struct QuietMessages : msgbox::Sink {
    msgbox::Answer show(const QString &, const QString &, msgbox::Buttons buttons, msgbox::Icon) override
    {
        return buttons == msgbox::Buttons::YesNo ? msgbox::Answer::Yes : msgbox::Answer::Ok;
    }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

// QCoreApplication keeps a reference to the count, so it must outlive the application object,
// hence the static.
int &argCount()
{
    static int count = 1;
    return count;
}

char **arguments(char **argv)
{
    static char *args[] = {argv[0], nullptr};
    return args;
}

void initialise(char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    if (!QCoreApplication::instance())
        new QCoreApplication(argCount(), arguments(argv));

    // Files are written for every input: in memory where the machine offers it.
    const QString shm = QStringLiteral("/dev/shm");
    if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable())
        g_dir = std::make_unique<QTemporaryDir>(shm + QStringLiteral("/torvane-fuzz-XXXXXX"));
    else
        g_dir = std::make_unique<QTemporaryDir>();
    settings::setLocation(g_dir->path());
    msgbox::install(std::make_shared<QuietMessages>());
    // A wait ends at once: every call of the tick counter moves it on a second.
    tick::setSource([] {
        // Unsigned, so it wraps to a small value after about 4.29 million calls.
        static std::uint32_t now = 0;
        return now += 1000;
    });
    lang::unload();
    resetShared();
}

QString folder() { return g_dir->path(); }

QString writeFile(const QString &name, const QByteArray &content)
{
    const QString path = g_dir->path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

// With 10 bytes, at_ at 7 and a length of 5, available is 3: the block holds 3 bytes, at_ becomes
// 10 and the next call returns an empty block.
QByteArray Reader::block(std::size_t length)
{
    const std::size_t available = at_ < size_ ? size_ - at_ : 0;
    const std::size_t n = std::min(length, available);
    QByteArray b(reinterpret_cast<const char *>(data_ + at_), qsizetype(n));
    at_ += n;
    return b;
}

Pty::Pty()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // On failure slave_ stays -1, so ready() is false and send() and answer() do nothing.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return;
    path_ = QString::fromLocal8Bit(::ptsname(master_));
    // Held open here too: the line stays up while the program closes and reopens it, and
    // its input queue can be counted.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Raw mode stops the terminal from echoing, translating line ends or acting on control
    // characters, so binary bytes pass unchanged.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
}

Pty::~Pty()
{
    // The notifier goes first, as it must not watch a closed descriptor.
    notifier_.reset();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

void Pty::nameAsPort(int number) const { settings::write(QStringLiteral("Ports"), QString::number(number), path_); }

int Pty::pending() const
{
    int n = 0;
    return ::ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
}

void awaitEnd(const std::function<bool()> &done)
{
    // Measured in real time, not by the replaced tick counter.
    QDeadlineTimer limit(60000);
    while (!done()) {
        if (limit.hasExpired())
            std::abort();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void Pty::pump(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Pty::send(const QByteArray &bytes)
{
    if (!ready())
        return;
    qsizetype at = 0;
    // Bounded: a program that stops reading (its port closed) leaves the rest unread.
    for (int round = 0; round < 200 && (at < bytes.size() || pending() > 0); ++round) {
        if (at < bytes.size()) {
            const auto n = ::write(master_, bytes.constData() + at, size_t(bytes.size() - at));
            // A full queue gives -1 or a short count; the remainder is tried again next round,
            // after the program has had a chance to read.
            if (n > 0)
                at += n;
        }
        pump(2);
    }
    pump();
}

QByteArray Pty::sent()
{
    QByteArray out;
    char buffer[4096];
    for (;;) {
        // The master is non-blocking, so an empty queue ends the loop instead of stalling it.
        const auto n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

void Pty::answer(std::function<QByteArray(const QByteArray &)> reply)
{
    // Dropping the old notifier also disconnects its reply, which is how an empty function ends
    // the answering.
    notifier_.reset();
    if (!reply || !ready())
        return;
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this, reply] {
        // sent() consumes the bytes, so a later call by the target no longer sees them.
        const QByteArray back = reply(sent());
        if (!back.isEmpty())
            (void)::write(master_, back.constData(), size_t(back.size()));
    });
}

void Pty::drain()
{
    char buffer[4096];
    while (::read(slave_, buffer, sizeof buffer) > 0) {
    }
}

} // namespace fuzz
