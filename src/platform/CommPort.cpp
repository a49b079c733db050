#include "platform/CommPort.h"

#include "platform/SettingsStore.h"
#include "platform/TtyReadThreshold.h"

#include <QEvent>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QStringList>
#include <algorithm>

CommPort::CommPort(QObject *parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &CommPort::readArrived);
    connect(&port_, &QSerialPort::errorOccurred, this, &CommPort::lineError);
    resting_.setSingleShot(true);
    resting_.setTimerType(Qt::PreciseTimer);
    connect(&resting_, &QTimer::timeout, this, &CommPort::listen);
}

CommPort::~CommPort() = default;

int CommPort::deviceHandle() const
{
#ifdef Q_OS_UNIX
    return port_.isOpen() ? port_.handle() : -1;
#else
    return -1; // the port's own reads: a wake-up per arrival, as before
#endif
}

void CommPort::setRThreshold(int threshold)
{
    threshold_ = threshold;
    askDeviceForThreshold();
}

QString CommPort::devicePath(int number)
{
    const QString mapped = settings::read(QStringLiteral("Ports"), QString::number(number));
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    return QStringLiteral("/dev/ttyUSB%1").arg(number - 1);
#endif
}

int CommPort::setPortOpen(bool open)
{
    if (!open) {
        if (port_.isOpen())
            port_.close();
        buffer_.clear();
        deviceMinimum_ = -1;
        restedFor_ = -1;
        resting_.stop();
        return 0;
    }
    if (port_.isOpen())
        return kPortAlreadyOpen;
    if (number_ < 1 || number_ > 255)
        return kInvalidPortNumber;

    // "speed,parity,data,stop"; the link always uses no parity, 8 data bits, 1 stop bit.
    const QStringList parts = settings_.split(QLatin1Char(','));
    bool speedOk = false;
    const int speed = parts.value(0).trimmed().toInt(&speedOk);
    if (parts.size() != 4 || !speedOk || speed <= 0 || parts[1].trimmed().toUpper() != QLatin1String("N")
        || parts[2].trimmed() != QLatin1String("8") || parts[3].trimmed() != QLatin1String("1"))
        return kInvalidSettings;

    port_.setPortName(devicePath(number_));
    port_.setBaudRate(speed);
    port_.setParity(QSerialPort::NoParity);
    port_.setDataBits(QSerialPort::Data8);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        port_.clearError();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return kInvalidPortNumber;
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
            return kPortAlreadyOpen; // held by another process, or locked
        default:
            return 8000 + int(error);
        }
    }
    buffer_.clear();
    failedReads_ = 0;
    port_.clear(QSerialPort::Input);
    deviceMinimum_ = -1;
    restedFor_ = -1;
    resting_.stop();
    byteTimeUs_ = std::max(1, 10'000'000 / speed); // 10 bits a byte
    guardReadNotifier();
    askDeviceForThreshold();
    return 0;
}

void CommPort::guardReadNotifier()
{
    readNotifier_ = nullptr;
    const int handle = deviceHandle();
    if (handle < 0)
        return;
    for (QSocketNotifier *notifier : port_.findChildren<QSocketNotifier *>())
        if (notifier->type() == QSocketNotifier::Read && notifier->socket() == handle) {
            notifier->installEventFilter(this);
            readNotifier_ = notifier;
            return;
        }
}

bool CommPort::eventFilter(QObject *watched, QEvent *event)
{
    // The event loop may report the device readable and then, before this
    // notification is delivered, a flush or a direct read takes the bytes. The
    // port would read nothing, take that for a lost device and stop reading; a
    // notification whose bytes are gone is dropped (a hang-up still gets through).
    if (event->type() == QEvent::SockAct && watched == readNotifier_ && !tty::readableNow(deviceHandle()))
        return true;
    return QObject::eventFilter(watched, event);
}

void CommPort::askDeviceForThreshold()
{
    // Only a guarded reader may be told to wait: see eventFilter.
    if (!readNotifier_ || !port_.isOpen())
        return;
    // What is still missing of the threshold; with no threshold (no event), every
    // byte is read on arrival as before.
    const int missing = threshold_ > 0 ? threshold_ - int(buffer_.size()) : 1;
    const int wanted = std::clamp(missing, 1, tty::kMaxReadMinimum);
    if (wanted != deviceMinimum_) {
        if (tty::setReadMinimum(deviceHandle(), wanted)) {
            deviceMinimum_ = wanted;
        } else {
            readNotifier_ = nullptr; // not a terminal that can wait: read every byte as before
            tty::setReadMinimum(deviceHandle(), 0);
            return;
        }
    }
    restUntilMostArrived(wanted);
}

void CommPort::restUntilMostArrived(int wanted)
{
    // What the device holds already counts towards its minimum: only the rest is on the wire.
    const int early = wanted - tty::pendingBytes(deviceHandle()) - kBytesListenedFor;
    if (early <= 0) {
        resting_.stop();
        restedFor_ = -1;
        listen();
        return;
    }
    // The port itself turns its reader on whenever it is read from.
    if (resting_.isActive()) {
        if (wanted == restedFor_) {
            readNotifier_->setEnabled(false);
            return;
        }
    } else if (wanted == restedFor_) {
        return; // rested for this one already: the device wakes the reader for the rest
    }
    restedFor_ = wanted;
    readNotifier_->setEnabled(false);
    // Bytes that come faster than the line's speed wait at most this long; a hang-up is
    // seen when the reader listens again.
    resting_.start(int(std::max<qint64>(1, qint64(early) * byteTimeUs_ / 1000)));
}

void CommPort::listen()
{
    if (readNotifier_ && port_.isOpen())
        readNotifier_->setEnabled(true);
}

bool CommPort::listening() const { return !readNotifier_ || readNotifier_->isEnabled(); }

void CommPort::takeFromDevice()
{
    // Bytes below the device's minimum have not been reported yet; they are here all the same.
    if (readNotifier_)
        buffer_.append(tty::readPending(deviceHandle()));
}

int CommPort::inBufferCount() const
{
    return int(buffer_.size() + port_.bytesAvailable()) + tty::pendingBytes(deviceHandle());
}

bool CommPort::portOpen() const { return port_.isOpen(); }

bool CommPort::output(const QByteArray &block)
{
    if (!port_.isOpen())
        return false;
    if (port_.write(block) != block.size())
        return false;
    // Hand the byte to the device now rather than on the next turn of the event loop: a
    // command is on the line when its sender goes on, and the loop needs no extra wake-up.
    port_.flush();
    return true;
}

QByteArray CommPort::input()
{
    // Take whatever the device holds that readyRead has not delivered yet.
    if (port_.isOpen()) {
        buffer_.append(port_.readAll());
        takeFromDevice();
    }
    QByteArray block;
    block.swap(buffer_);
    ++reads_;
    restedFor_ = -1; // the next block starts now
    askDeviceForThreshold();
    return block;
}

void CommPort::flushInput()
{
    if (port_.isOpen()) {
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }
    buffer_.clear();
    restedFor_ = -1;
    askDeviceForThreshold();
}

void CommPort::readArrived()
{
    ++deviceReads_;
    const QByteArray bytes = port_.readAll();
    if (!bytes.isEmpty())
        failedReads_ = 0;
    buffer_.append(bytes);
    // The port reads once; a terminal can hold more than one read hands over.
    takeFromDevice();
    // One queued event for this whole arrival, once the threshold is reached;
    // short of it, the device is asked for the rest.
    if (threshold_ > 0 && buffer_.size() >= threshold_)
        scheduleEvent();
    else
        askDeviceForThreshold();
}

void CommPort::scheduleEvent()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &CommPort::raiseEvents, Qt::QueuedConnection);
}

void CommPort::raiseEvents()
{
    scheduled_ = false;
    // Each event normally takes the whole buffer; check again after it returns.
    // An event that took nothing (its handler is still busy further up the
    // stack) is raised again by that outer loop once the handler returns.
    while (port_.isOpen() && threshold_ > 0 && buffer_.size() >= threshold_) {
        const quint64 readsBefore = reads_;
        event_ = kEventReceive;
        emit onComm();
        if (reads_ == readsBefore)
            break;
    }
    // Left untaken (a handler further up is still busy): read on as before until it has returned.
    askDeviceForThreshold();
}

void CommPort::lineError(QSerialPort::SerialPortError error)
{
    // A pulled adapter: the device is gone, or its reads fail again and again. A
    // single failed read is no sign of that (a flush can leave one read with
    // nothing to take), so only a run of them closes the port; closing cleanly
    // keeps anything from spinning on a dead device or writing into it.
    if (error == QSerialPort::ReadError && ++failedReads_ < kFailedReadsBeforeClose)
        return;
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_.isOpen()) {
        failedReads_ = 0;
        port_.close();
        buffer_.clear();
        emit lineLost();
    }
}
