#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

// The binary debug log: received blocks ("Rx" + bytes) and request lists
// ("Sx" + bytes), one file per run, never read back by the program.
class DebugLog {
public:
    enum class State { None, Open, Failed };

    // Opens a new file in `folder` (created when missing). The name carries the
    // date and time to the minute; a name that is taken gets a suffix, so an
    // existing file is never written into. False when the folder or file cannot
    // be created; the log then stays failed for the rest of the run.
    bool open(const QString &folder, const QDateTime &when);
    void close();
    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }
    QString fileName() const { return file_.fileName(); }

    void writeReceived(const QByteArray &block);
    void writeRequestList(const std::vector<std::uint8_t> &list);

    // "QVXdebug" + year, month, day, hour, minute without leading zeros + ".log".
    static QString baseName(const QDateTime &when);
    // The per-user data folder followed by "Dazide Torvane I".
    static QString defaultFolder();

private:
    void write(char marker, const QByteArray &bytes);

    QFile file_;
    State state_ = State::None;
};
