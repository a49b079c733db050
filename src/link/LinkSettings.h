#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

// The stored settings the link runs on (section Comms): the port number, the port speed,
// whether a debug log is kept and the memory read command. Each is read through its rule
// (a value that does not read is taken as its default and noted to be told), and held typed,
// so that nothing on the way of a byte reads the store. The link loads them whenever it opens
// the port; the application loads them again when the settings have been saved.
class LinkSettings : public QObject {
    Q_OBJECT
public:
    explicit LinkSettings(QObject *parent = nullptr);

    // Reads every value from the store.
    void load();

    std::int16_t portNumber() const { return portNumber_; }
    // The port speed as stored ("9600").
    const QString &portSpeed() const { return portSpeed_; }
    // The line settings the port is opened with ("9600,N,8,1").
    QString lineSettings() const;
    bool debugLogWanted() const { return debugLogWanted_; }
    // The memory read command of the settings (the built-in 0xC9 where none reads).
    std::uint8_t memoryReadCommand() const { return memoryReadCommand_; }

private:
    std::int16_t portNumber_ = 1;
    QString portSpeed_ = QStringLiteral("9600");
    bool debugLogWanted_ = false;
    std::uint8_t memoryReadCommand_ = 0xC9;
};
