#pragma once
#include "logs/LogFileLoader.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace logs {

// Reads a log file on a worker thread, so that the window that asked for it stays responsive:
// it reports how far the read is, can be cancelled, and hands the loader over when the read
// has ended. One read at a time; a job that goes away cancels its read and waits for it.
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
    // The read stops at its next block and ends as cancelled (LoadError::Cancelled).
    void cancel();
    bool running() const { return worker_ != nullptr; }

    // After finished(): the loader with what was read (its error() says why a read failed).
    LogFileLoader takeLoader() { return std::move(loader_); }

signals:
    // A few times a second while the file is read.
    void progress(const logs::LoadProgress &where);
    // The read has ended, `read` false on a failure or a cancel.
    void finished(bool read);

private:
    void workerDone();

    LogFileLoader loader_;
    QThread *worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    bool read_ = false;
};

} // namespace logs
