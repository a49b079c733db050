#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// Reads one line of `process`'s output, without its line end; false when none
// comes within `timeoutMs` or the process has ended.
bool readProcessLine(QProcess &process, QByteArray &line, int timeoutMs);

// A simulated controller run as a separate process on a pseudo-terminal: it prints
// "READY <device>" first, then answers each control line on stdin with "OK".
class SimProcess {
public:
    bool ready() const { return !device_.isEmpty(); }
    QString device() const { return device_; }
    // Sends one control line and waits for its OK.
    bool command(const QString &line);
    void stop();

protected:
    // Starts `program` with `args`; names its device in the settings store
    // (section Ports, key `portKey`) when the key is not empty.
    SimProcess(const QString &program, const QStringList &args, const QString &portKey);
    ~SimProcess();
    // Sends `request` and returns what follows `prefix` on the answer line before the OK.
    QByteArray query(const QByteArray &request, const QByteArray &prefix);

private:
    QProcess process_;
    QString device_;
};
