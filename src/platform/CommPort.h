#pragma once
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;
class VirtualDevice;

// A serial port as the link uses it: a port number, a settings string ("9600,N,8,1"),
// binary bytes, one-block writes, reads of everything buffered, the count of bytes
// available, and the `received` signal once that count reaches the read threshold.
//
// Bytes are buffered on every arrival and the receive event is raised from a
// queued call, re-checked after each event returns: the event may run nested
// waits, inside which further bytes arrive, and no byte is lost or handled twice.
//
// On a POSIX terminal the program reads the device through a descriptor and a
// notifier of its own (the serial port only writes), and the device itself is
// asked to wait for the threshold, so the program wakes once per block rather
// than once per byte; reading the input or the count still takes or counts every
// byte that has arrived. A terminal still stirs its waiting reader for every byte
// (only to find the minimum not reached), so while a block is still on the wire
// at the line's speed the reader does not listen at all: it rests until the
// block's last byte is due and then finds the block whole, one wake-up a block. Its first rest ends one adapter latency
// after the block was asked for at the latest: bytes that a USB adapter held back
// come faster than the line's speed, and are handed on by then. It rests longer
// only once it has seen the block's bytes come at the line's speed.
class CommPort : public QObject {
    Q_OBJECT
public:
    // Why a port did not open.
    enum class OpenFailure {
        None,
        InvalidPortNumber, // out of range, or no such device
        AlreadyOpen,       // open here, held by another program, locked, or not readable
        InvalidSettings,   // the settings string is not "speed,N,8,1"
        Device,            // another failure of the device: see `deviceError`
    };
    struct OpenResult {
        OpenFailure failure = OpenFailure::None;
        QSerialPort::SerialPortError deviceError = QSerialPort::NoError;
        bool opened() const { return failure == OpenFailure::None; }
    };
    // The longest a USB adapter holds received bytes back (its latency timer, with margin).
    static constexpr int kAdapterLatencyMs = 20;

    // One byte's time on the wire (10 bits) at the speed of a settings string, in
    // microseconds; 9600 baud when the string names no speed.
    static int byteTimeUs(const QString &settings);
    int byteTimeUs() const { return byteTimeUs(settings_); }

    // A millisecond clock that only goes forward; tests replace it, an empty one restores the real clock.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

    explicit CommPort(QObject *parent = nullptr);
    ~CommPort() override;

    void setPortNumber(int number) { number_ = number; }
    int portNumber() const { return number_; }
    void setSettings(const QString &settings) { settings_ = settings; }
    QString settings() const { return settings_; }
    // `received` is raised once this many bytes are available; 0: never.
    void setReadThreshold(int threshold);
    int readThreshold() const { return threshold_; }

    OpenResult open();
    void close();
    bool isOpen() const;

    // Sends the block; false when the port is closed or the write failed.
    bool write(const QByteArray &block);
    // Takes every buffered byte.
    QByteArray readAll();
    // Every byte that has arrived and is not taken yet, also those the device still holds.
    int bytesAvailable() const;
    // Discards every buffered byte, also those not yet read from the device.
    void flushInput();
    // How often the device has handed bytes over since the port was made.
    quint64 deviceReads() const { return deviceReads_; }
    // False while the reader rests until most of the threshold can have arrived.
    bool listening() const;

    // The device path that a port number names: settings section Ports, key N;
    // else /dev/ttyUSB<N-1> (COM<N> on Windows). While a VirtualDevice is installed, every
    // port opens onto it instead.
    static QString devicePath(int number);

signals:
    // Raised when the available count reaches the read threshold.
    void received();
    // The line failed (a pulled adapter) and the port has been closed.
    void lineLost();

private:
    friend class VirtualDevice;
    // The bytes a virtual device sends.
    void virtualReceived(const QByteArray &bytes);
    // The virtual device goes away: the port is closed.
    void leaveVirtualDevice();
    bool attachReader(int handle);
    void closeReader();
    void readArrived();
    bool readFailed(int failure);
    void askDeviceForThreshold();
    void restUntilMostArrived(int wanted);
    void restEnded();
    void listen();
    void takeFromDevice();
    qint64 now() const;
    void scheduleEvent();
    void raiseEvents();
    void lineError(QSerialPort::SerialPortError error);
    void loseLine();

    QSerialPort port_;
    VirtualDevice *virtual_ = nullptr; // open on a virtual device instead
    QByteArray buffer_;
    int number_ = 0;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int threshold_ = 0;
    bool scheduled_ = false;
    // The program's own read descriptor of the open device and its notifier; -1 and
    // none where the serial port reads itself (every arrival wakes the reader).
    int reader_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    bool deviceWaits_ = false; // the device can be asked to wait for a number of bytes
    int deviceMinimum_ = -1;   // what the device was last asked to wait for; -1: not asked
    QTimer resting_;
    qint64 restFrom_ = 0; // when the block was asked for, or the last rest ended
    qint64 restUntil_ = 0;
    qint64 restStart_ = 0;
    int pendingAtRest_ = 0;     // what the device held when the rest began
    bool atLineSpeed_ = false; // the block's bytes come at the line's speed, none held back
    int byteTimeUs_ = 1042;
    Clock clock_;
    // A block of this many bytes is listened for at once: an echo is the answer awaited.
    static constexpr int kBytesListenedFor = 1;
    quint64 deviceReads_ = 0;
    quint64 reads_ = 0;
    int failedReads_ = 0;
    static constexpr int kFailedReadsBeforeClose = 20;
};
