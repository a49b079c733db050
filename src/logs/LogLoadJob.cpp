#include "logs/LogLoadJob.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace logs {
namespace {

// How often the worker tells how far it is.
constexpr qint64 kProgressEveryMs = 25;

} // namespace

LogLoadJob::LogLoadJob(QObject *parent) : QObject(parent) {}

LogLoadJob::~LogLoadJob()
{
    if (!worker_)
        return;
    cancel();
    worker_->wait();
    delete worker_;
}

void LogLoadJob::start(LogFileLoader loader, const QString &path, AfterRead afterRead)
{
    if (worker_)
        return;
    loader_ = std::move(loader);
    read_ = false;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    const auto cancelled = cancelled_;
    QPointer<LogLoadJob> self(this);
    worker_ = QThread::create([this, self, path, cancelled, afterRead = std::move(afterRead)] {
        QElapsedTimer sinceTold;
        sinceTold.start();
        bool first = true;
        // The loader and read_ are this thread's until it ends; the job waits for it before
        // it goes away, so `this` stays valid here.
        read_ = loader_.load(path, [&](const LoadProgress &where) {
            if (first || sinceTold.elapsed() >= kProgressEveryMs) {
                first = false;
                sinceTold.restart();
                QMetaObject::invokeMethod(
                    this, [self, where] { if (self) emit self->progress(where); }, Qt::QueuedConnection);
            }
            return !cancelled->load();
        });
        if (read_ && afterRead)
            afterRead(loader_);
    });
    connect(worker_, &QThread::finished, this, &LogLoadJob::workerDone, Qt::QueuedConnection);
    worker_->start();
}

void LogLoadJob::cancel()
{
    if (cancelled_)
        cancelled_->store(true);
}

void LogLoadJob::workerDone()
{
    if (!worker_)
        return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    emit finished(read_);
}

} // namespace logs
