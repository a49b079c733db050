#pragma once
#include "driving/InnovatePackets.h"
#include "driving/WideBandControl.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <vector>

// The Innovate controllers reached over their own serial protocol. Ports: the
// machine's serial devices by device name, then every device named in the
// settings' Ports section by its path (a pseudo-terminal, a udev alias). The port
// is opened read-only: the chain sends unasked, and a stray byte could start a
// free-air calibration or stop the data.
//
// Connect reports 0 at the first data packet, -1 when bytes came but no packet
// within about a second, the port's error number when it cannot be opened, and
// the time-out after about a second of silence. Once connected, every data packet
// brings a new sample; a second without one raises the time-out again (once), and
// the data resume on their own when the chain comes back. A device that goes away
// (adapter pulled) is let go, with the time-out.
class InnovateSerialControl : public QObject, public WideBandControl {
    Q_OBJECT
public:
    // Input types: 1 marks a lambda input.
    static constexpr int kLambdaInput = 1;
    static constexpr int kAuxInput = 2;
    // Ten packet times: long enough for a busy machine, short enough to tell the user.
    static constexpr int kQuietMs = 1000;

    explicit InnovateSerialControl(QObject *parent = nullptr);
    ~InnovateSerialControl() override;

    // Lists the ports afresh.
    int portCount() const override;
    void setCurrentPort(int index) override;
    QString portName() const override;
    bool connectPort() override;
    void disconnectPort() override;

    int inputCount() const override;
    void setCurrentInput(int index) override;
    int inputType() const override;
    int inputFunction() const override;
    std::int32_t inputSample() const override;
    float inputAfrMultiplier() const override;
    void startData() override;

    bool isOpen() const { return serial_.isOpen(); }
    const mts::PacketReader &reader() const { return reader_; }

private:
    struct Port {
        QString name;
        QString location;
    };
    enum class State { Closed, Connecting, Connected };

    void listPorts() const;
    void bytesArrived();
    void quietElapsed();
    void lineError(QSerialPort::SerialPortError error);
    void close();
    const mts::Channel *current() const;

    mutable std::vector<Port> ports_;
    int currentPort_ = -1;
    QSerialPort serial_;
    QTimer quiet_;
    mts::PacketReader reader_;
    std::vector<mts::Channel> inputs_;
    int currentInput_ = 0;
    State state_ = State::Closed;
    bool bytesSeen_ = false;
    bool dataStarted_ = false;
    bool timeoutRaised_ = false;
    int failedReads_ = 0;
    static constexpr int kFailedReadsBeforeClose = 20;
    // Moves on with every connect and disconnect, so that a handler which
    // reconnects stops the packets of the old connection.
    quint64 generation_ = 0;
};
