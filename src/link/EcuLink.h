#pragma once
#include "link/DebugLog.h"
#include "link/ReceiveDispatcher.h"
#include "platform/CommPort.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <cstdint>

// The one serial link to the engine, HICAS and air-bag units: the port, the
// receive state, the one-byte command operations, the activity count and the
// debug log. Every received block goes to the handler of the current state.
class EcuLink : public QObject {
    Q_OBJECT
public:
    explicit EcuLink(QObject *parent = nullptr);

    CommPort &port() { return port_; }
    ReceiveDispatcher &dispatcher() { return dispatcher_; }
    DebugLog &debugLog() { return debugLog_; }

    // The receive state and the chains' shared variables.
    std::int16_t ReadMode = 0;
    std::uint8_t Counter = 0;
    std::uint8_t AdrReaCom = 0;
    std::array<std::uint8_t, 51> diagData{};

    // Closes, configures from the settings and opens the port, then the debug log
    // when wanted. Shows the message of a failure; false when the port did not open.
    bool openPort();
    // Stops the stream and closes the port, when it is open.
    void closePort();
    // Threshold, read length 0, state, then the one byte.
    void sendData(std::uint8_t Sdata, std::uint8_t RMode, std::uint8_t RTresh);
    // Writes one byte as it stands (wake-up and step procedures set state and threshold themselves).
    void sendByte(std::uint8_t byte);
    void startData();
    // State 8, 0x30, a 100 ms wait, then a flush.
    void stopData();
    static bool echoFound(const QByteArray &Rdata, std::uint8_t expected);
    void setProgBar();
    int progCount() const { return progCount_; }

    // Opens the debug log when the setting asks for it and none was opened this
    // run; shows the failure message when `report` (the port scan reports nothing).
    // Called after a port has opened.
    void openDebugLogIfWanted(bool report = true);
    // The request-list record, when the debug log is open.
    void recordRequestList(const std::vector<std::uint8_t> &list);
    // Where the debug log goes (tests point it elsewhere).
    void setDebugFolder(const QString &folder) { debugFolder_ = folder; }

    // The port's receive event: read the block, run the state's handler, record the block.
    void MSComm1_OnComm();
    // The same for a block in hand.
    void handleBlock(QByteArray block);

signals:
    void progressChanged(int value);
    // The line failed and the port was closed (a pulled adapter): nothing more can be
    // sent or received until the port is opened again.
    void linkLost();

private:
    void showOpenFailure(int number);

    CommPort port_;
    ReceiveDispatcher dispatcher_;
    DebugLog debugLog_;
    QString debugFolder_;
    int progCount_ = 0;
    bool inHandler_ = false;
};
