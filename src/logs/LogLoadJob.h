#pragma once
#include "logs/LogFileLoader.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace logs {

// Reads a log file on a worker thread, so that the window that asked for it stays responsive.
// One contract for every request: each start() ends in exactly one finished(), in the order
// of the starts; progress() comes a few times a second while its file is read; cancel()
// makes the running read end at its next block as cancelled (LoadError::Cancelled). A
// start() while a read runs is never dropped: that read is cancelled and ends first, then
// the new one begins. A job that goes away cancels its read and waits for it.
class LogLoadJob : public QObject {
    Q_OBJECT
public:
    // Runs on the worker after a read that succeeded, before finished(): work over the whole
    // log that belongs to loading it.
    using AfterRead = std::function<void(LogFileLoader &)>;

    explicit LogLoadJob(QObject *parent = nullptr);
    ~LogLoadJob() override;

    // Starts reading `path` with `loader` (its limits set, nothing read yet).
    void start(LogFileLoader loader, const QString &path, AfterRead afterRead = {});
    // The running read stops at its next block and ends as cancelled.
    void cancel();
    // True from a start until its finished().
    bool running() const { return read_ != nullptr || next_.has_value(); }

    // After finished(): the loader with what was read (its error() says why a read failed).
    LogFileLoader takeLoader() { return std::move(loader_); }

signals:
    // A few times a second while the file is read.
    void progress(const logs::LoadProgress &where);
    // The read has ended, `read` false on a failure or a cancel.
    void finished(bool read);

private:
    struct Request {
        LogFileLoader loader;
        QString path;
        AfterRead afterRead;
    };
    // What a read works on: the worker's until it ends, then the job's.
    struct Read {
        LogFileLoader loader;
        bool began = false;
        bool read = false;
    };

    void launch(Request request);
    void readEnded();

    QFutureWatcher<LoadProgress> watcher_;
    std::shared_ptr<Read> read_;
    std::optional<Request> next_;
    LogFileLoader loader_;
};

} // namespace logs
