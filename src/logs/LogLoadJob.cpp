#include "logs/LogLoadJob.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace logs {
namespace {

// How often the worker tells how far it is.
constexpr qint64 kProgressEveryMs = 25;

} // namespace

LogLoadJob::LogLoadJob(QObject *parent) : QObject(parent)
{
    connect(&watcher_, &QFutureWatcher<LoadProgress>::resultReadyAt, this, [this](int index) {
        if (!watcher_.isCanceled())
            emit progress(watcher_.resultAt(index));
    });
    connect(&watcher_, &QFutureWatcher<LoadProgress>::finished, this, &LogLoadJob::readEnded);
}

LogLoadJob::~LogLoadJob()
{
    next_.reset();
    if (!read_)
        return;
    watcher_.disconnect(this);
    watcher_.cancel();
    watcher_.waitForFinished();
}

void LogLoadJob::start(LogFileLoader loader, const QString &path, AfterRead afterRead)
{
    Request request{std::move(loader), path, std::move(afterRead)};
    if (read_) {
        // The read under way ends first (cancelled, with its own finished()); this one follows.
        next_ = std::move(request);
        watcher_.cancel();
        return;
    }
    launch(std::move(request));
}

void LogLoadJob::launch(Request request)
{
    auto read = std::make_shared<Read>();
    read->loader = std::move(request.loader);
    read_ = read;
    watcher_.setFuture(QtConcurrent::run(
        [read, path = request.path, afterRead = std::move(request.afterRead)](QPromise<LoadProgress> &promise) {
            read->began = true;
            QElapsedTimer sinceTold;
            sinceTold.start();
            bool first = true;
            read->read = read->loader.load(path, [&](const LoadProgress &where) {
                if (first || sinceTold.elapsed() >= kProgressEveryMs) {
                    first = false;
                    sinceTold.restart();
                    promise.addResult(where);
                }
                return !promise.isCanceled();
            });
            if (read->read && afterRead)
                afterRead(read->loader);
        }));
}

void LogLoadJob::cancel()
{
    if (read_)
        watcher_.cancel();
}

void LogLoadJob::readEnded()
{
    if (!read_)
        return;
    const std::shared_ptr<Read> ended = std::exchange(read_, nullptr);
    loader_ = std::move(ended->loader);
    // Cancelled before the worker took it up: it ends as cancelled all the same.
    if (!ended->began)
        loader_.loadBytes(QByteArray(), [](const LoadProgress &) { return false; });
    // A cancel that came after the last block leaves a whole read: it is handed over as read.
    const bool read = ended->read;
    if (next_) {
        Request request = std::move(*next_);
        next_.reset();
        launch(std::move(request));
    }
    emit finished(read);
}

} // namespace logs
