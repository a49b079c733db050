#include "support/FifoWatch.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoWatch::FifoWatch(const QString &folder) : path_(folder + QStringLiteral("/named.fifo"))
{
    made_ = ::mkfifo(path_.toLocal8Bit().constData(), 0600) == 0;
    if (!made_)
        return;
    const QByteArray name = path_.toLocal8Bit();
    watch_ = std::thread([this, name] {
        while (!stop_) {
            // A write end opens without waiting only while a reader has the FIFO open.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerCame_ = true;
                ::close(fd); // the reader sees the end and goes on
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

FifoWatch::~FifoWatch()
{
    stop_ = true;
    if (watch_.joinable())
        watch_.join();
}
