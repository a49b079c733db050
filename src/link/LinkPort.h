#pragma once
#include "link/DebugLog.h"
#include "link/LinkSettings.h"
#include "platform/ClockTimer.h"
#include "platform/CommPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// The serial port to the units as the link uses it: opened from the settings, the tail of a
// stream that the line left short of the read threshold, and the debug log of what came in.
// It shows nothing: what failed is returned, the link's owner tells the user. Only the link
// holds one; nothing outside the link reads or writes its bytes.
class LinkPort : public QObject {
    Q_OBJECT
public:
    // What the tail watch asks of the receive path.
    struct TailReader {
        std::function<bool()> ready;           // a stream that reads its tail runs, and nobody reads now
        std::function<bool()> framesHeld;      // whole frames wait for the header after them
        std::function<void(QByteArray)> take;  // hands the tail on as a received block
    };
    // How the debug log fared when the port opened.
    enum class LogOpening { NotWanted, Opened, Failed };

    explicit LinkPort(QObject *parent = nullptr);
    void setTailReader(TailReader reader) { tail_ = std::move(reader); }

    const CommPort &port() const { return port_; }
    bool isOpen() const { return port_.isOpen(); }
    // Port number and speed from the link's settings, loaded afresh (a number that does not
    // read is taken as 1, and the user is told once), then open.
    CommPort::OpenResult openFromSettings(LinkSettings &settings);
    // Port `number` with the line settings `settings` ("9600,N,8,1").
    CommPort::OpenResult openNumbered(int number, const QString &settings);
    void close() { port_.close(); }
    void setReadThreshold(int threshold) { port_.setReadThreshold(threshold); }
    int readThreshold() const { return port_.readThreshold(); }
    // One byte as it stands: the link's own write path judges it first.
    bool write(std::uint8_t byte) { return port_.write(QByteArray(1, char(byte))); }
    QByteArray readAll() { return port_.readAll(); }
    int bytesAvailable() const { return port_.bytesAvailable(); }
    void flushInput() { port_.flushInput(); }
    // One byte's time on the wire at the port's speed (10 bits), in microseconds.
    int byteTimeUs() const { return port_.byteTimeUs(); }

    // After each block and each command: in a stream that reads its tail (`wanted`), the bytes
    // left in the device short of the threshold are read once the line has gone quiet.
    void watchTail(bool wanted);
    // True while the block in hand is what the line left before it went quiet.
    bool tailQuiet() const { return tailQuiet_; }

    DebugLog &debugLog() { return debugLog_; }
    // Opens the debug log when the settings ask for it and none was opened this run. A setting
    // that does not read is told when `tell`.
    LogOpening openDebugLogIfWanted(const LinkSettings &settings, bool tell);
    // A received block, when the debug log is open.
    void record(const QByteArray &block)
    {
        if (debugLog_.isOpen())
            debugLog_.writeReceived(block);
    }
    // Where the debug log goes (tests point it elsewhere).
    void setDebugFolder(const QString &folder) { debugFolder_ = folder; }

signals:
    // The receive threshold was reached.
    void received();
    // The line failed and the port was closed (a pulled adapter).
    void lineLost();

private:
    void readTail();

    CommPort port_;
    DebugLog debugLog_;
    QString debugFolder_;
    TailReader tail_;
    ClockTimer tailWatch_;
    int tailHeld_ = -1;       // the bytes the device held at the last look, -1: not looked yet
    bool tailQuiet_ = false;  // the block in hand is what the line left before it went quiet
    bool tailLooked_ = false; // the quiet line was looked at since the last block
};
