#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// The simulated TechEdge wide-band controller as a separate process on a pseudo-terminal.
class SimTechEdge {
public:
    // Starts the simulator with `args`; names its device in the settings store
    // (section Ports, key `portKey`) when the key is not empty.
    explicit SimTechEdge(const QStringList &args = {}, const QString &portKey = QStringLiteral("2"));
    ~SimTechEdge();

    bool ready() const { return !device_.isEmpty(); }
    QString device() const { return device_; }
    // Sends one control line ("word 4096", ...) and waits for its OK.
    bool command(const QString &line);
    // The commands the controller has received, in order.
    QStringList commands();
    void stop();

private:
    bool readLine(QByteArray &line, int timeoutMs);

    QProcess process_;
    QString device_;
};
