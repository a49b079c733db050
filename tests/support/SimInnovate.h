#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// The simulated Innovate wide-band controller as a separate process on a pseudo-terminal.
class SimInnovate {
public:
    // Starts the simulator with `args`; names its device in the settings store
    // (section Ports, key `portKey`) when the key is not empty.
    explicit SimInnovate(const QStringList &args = {}, const QString &portKey = QStringLiteral("9"));
    ~SimInnovate();

    bool ready() const { return !device_.isEmpty(); }
    QString device() const { return device_; }
    // Sends one control line ("silent on", ...) and waits for its OK.
    bool command(const QString &line);
    // The bytes the controller has received from the program.
    long received();
    void stop();

private:
    bool readLine(QByteArray &line, int timeoutMs);

    QProcess process_;
    QString device_;
};
