#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// The simulated control units as a separate process on a pseudo-terminal.
class SimUnits {
public:
    // Starts the simulator with `args`; maps port number `portNumber` to its device
    // in the settings store (section Ports) when portNumber > 0.
    explicit SimUnits(const QStringList &args = {}, int portNumber = 1);
    ~SimUnits();

    bool ready() const { return !device_.isEmpty(); }
    QString device() const { return device_; }
    // Sends one control line ("silent on", ...) and waits for its OK.
    bool command(const QString &line);
    void stop();

private:
    QProcess process_;
    QString device_;
};

// Another process that holds a serial device open (as a second program would).
class PortHolder {
public:
    explicit PortHolder(const QString &device);
    ~PortHolder();
    bool holding() const { return holding_; }

private:
    QProcess process_;
    bool holding_ = false;
};
