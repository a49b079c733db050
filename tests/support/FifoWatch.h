#pragma once
#include <QString>
#include <atomic>
#include <thread>

// A FIFO in `folder`, watched from a thread of its own: when the program opens it for
// reading (where it would wait for a writer for ever), the watch notices, records it and
// lets the open go on to an empty end. A test that never opens it sees readerCame() false.
class FifoWatch {
public:
    explicit FifoWatch(const QString &folder);
    ~FifoWatch();
    bool made() const { return made_; }
    QString path() const { return path_; }
    bool readerCame() const { return readerCame_; }

private:
    QString path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> readerCame_{false};
    std::thread watch_;
};
