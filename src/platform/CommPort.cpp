#include "platform/CommPort.h"

#include "platform/SettingsStore.h"
#include "platform/TtyReadThreshold.h"
#include "platform/VirtualDevice.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace {

// Where the program reads the device itself, the serial port is opened only for writing.
#ifdef Q_OS_UNIX
constexpr QIODevice::OpenMode kPortMode = QIODevice::WriteOnly;
#else
constexpr QIODevice::OpenMode kPortMode = QIODevice::ReadWrite;
#endif

} // namespace

CommPort::CommPort(QObject *parent) : QObject(parent)
{
    // The port's own reads, where it reads at all.
    connect(&port_, &QSerialPort::readyRead, this, &CommPort::readArrived);
    connect(&port_, &QSerialPort::errorOccurred, this, &CommPort::lineError);
    resting_.setSingleShot(true);
    resting_.setTimerType(Qt::PreciseTimer);
    connect(&resting_, &QTimer::timeout, this, &CommPort::restEnded);
}

CommPort::~CommPort()
{
    if (virtual_)
        virtual_->detach(this);
    closeReader();
}

int CommPort::byteTimeUs(const QString &settings)
{
    const int speed = settings.section(QLatin1Char(','), 0, 0).trimmed().toInt();
    return speed > 0 ? std::max(1, 10'000'000 / speed) : 1042;
}

void CommPort::setClock(Clock clock) { clock_ = std::move(clock); }

qint64 CommPort::now() const
{
    if (clock_)
        return clock_();
    static const QElapsedTimer real = [] { QElapsedTimer t; t.start(); return t; }();
    return real.elapsed();
}

void CommPort::setReadThreshold(int threshold)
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

void CommPort::close()
{
    if (virtual_)
        std::exchange(virtual_, nullptr)->detach(this);
    if (port_.isOpen())
        port_.close();
    closeReader();
    buffer_.clear();
}

CommPort::OpenResult CommPort::open()
{
    if (isOpen())
        return {OpenFailure::AlreadyOpen};
    if (number_ < 1 || number_ > 255)
        return {OpenFailure::InvalidPortNumber};

    // "speed,parity,data,stop"; the link always uses no parity, 8 data bits, 1 stop bit.
    const QStringList parts = settings_.split(QLatin1Char(','));
    bool speedOk = false;
    const int speed = parts.value(0).trimmed().toInt(&speedOk);
    if (parts.size() != 4 || !speedOk || speed <= 0 || parts[1].trimmed().toUpper() != QLatin1String("N")
        || parts[2].trimmed() != QLatin1String("8") || parts[3].trimmed() != QLatin1String("1"))
        return {OpenFailure::InvalidSettings};

    if (VirtualDevice *device = VirtualDevice::installed()) {
        if (device->portOpen())
            return {OpenFailure::AlreadyOpen};
        virtual_ = device;
        device->attach(this);
        buffer_.clear();
        byteTimeUs_ = byteTimeUs(settings_);
        return {};
    }
    const QString path = devicePath(number_);
    port_.setPortName(path);
    port_.setBaudRate(speed);
    port_.setParity(QSerialPort::NoParity);
    port_.setDataBits(QSerialPort::Data8);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Opened before the port makes the device exclusive to its descriptor.
    const int reader = tty::openForReading(path);
    if (!port_.open(kPortMode)) {
        tty::closeHandle(reader);
        const QSerialPort::SerialPortError error = port_.error();
        port_.clearError();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return {OpenFailure::InvalidPortNumber};
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
            return {OpenFailure::AlreadyOpen}; // held by another process, or locked
        default:
            return {OpenFailure::Device, error};
        }
    }
    if (!attachReader(reader)) {
        port_.close();
        return {OpenFailure::AlreadyOpen}; // the device can be written but not read
    }
    buffer_.clear();
    failedReads_ = 0;
    byteTimeUs_ = byteTimeUs(settings_);
    restFrom_ = now();
    atLineSpeed_ = false;
    askDeviceForThreshold();
    return {};
}

bool CommPort::attachReader(int handle)
{
    if (kPortMode.testFlag(QIODevice::ReadOnly)) {
        port_.clear(QSerialPort::Input);
        return true;
    }
    if (handle < 0 || !tty::enableReceiver(handle)) {
        tty::closeHandle(handle);
        return false;
    }
    reader_ = handle;
    tty::discardInput(reader_);
    deviceMinimum_ = -1;
    deviceWaits_ = true;
    readNotifier_ = std::make_unique<QSocketNotifier>(reader_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &CommPort::readArrived);
    return true;
}

void CommPort::closeReader()
{
    resting_.stop();
    readNotifier_.reset();
    tty::closeHandle(reader_);
    reader_ = -1;
    deviceMinimum_ = -1;
}

void CommPort::askDeviceForThreshold()
{
    if (!readNotifier_ || !deviceWaits_)
        return;
    // What is still missing of the threshold; with no threshold (no event), every
    // byte is read on arrival.
    const int missing = threshold_ > 0 ? threshold_ - int(buffer_.size()) : 1;
    const int wanted = std::clamp(missing, 1, tty::kMaxReadMinimum);
    if (wanted != deviceMinimum_) {
        if (!tty::setReadMinimum(reader_, wanted)) {
            // Not a terminal that can wait: every byte wakes the reader.
            deviceWaits_ = false;
            tty::setReadMinimum(reader_, 1);
            resting_.stop();
            listen();
            return;
        }
        deviceMinimum_ = wanted;
    }
    restUntilMostArrived(wanted);
}

void CommPort::restUntilMostArrived(int wanted)
{
    // What the device holds already counts towards its minimum: only the rest is on the wire.
    const int pending = tty::pendingBytes(reader_);
    const int onTheWire = wanted - pending;
    const qint64 time = now();
    // Until the block's last byte is in, and half a byte more: the reader then wakes once and
    // finds the block whole. A single awaited byte (an echo) is listened for at once.
    qint64 rest = 0;
    if (wanted > kBytesListenedFor && onTheWire > 0)
        rest = (qint64(onTheWire) * byteTimeUs_ + byteTimeUs_ / 2 + 999) / 1000;
    // Bytes that come faster than the line's speed (an adapter held them back) wait at most
    // one adapter latency from when the block was asked for.
    if (!atLineSpeed_)
        rest = std::min(rest, restFrom_ + kAdapterLatencyMs - time);
    if (rest <= 0) {
        resting_.stop();
        listen();
        return;
    }
    readNotifier_->setEnabled(false);
    restStart_ = time;
    restUntil_ = time + rest;
    pendingAtRest_ = pending;
    resting_.start(int(rest));
}

void CommPort::restEnded()
{
    if (!readNotifier_)
        return;
    const qint64 time = now();
    if (time < restUntil_) {
        resting_.start(int(std::min<qint64>(restUntil_ - time, kAdapterLatencyMs)));
        return;
    }
    // A quiet line: listen, so that the next byte, or a hang-up, is seen at once.
    const int arrived = tty::pendingBytes(reader_) - pendingAtRest_;
    if (arrived <= 0) {
        listen();
        return;
    }
    // Bytes coming no faster than the wire brings them: the rest of the block comes at that
    // speed too, and the reader rests until most of it is here. Faster: again one latency at most.
    atLineSpeed_ = qint64(arrived) * byteTimeUs_ <= (time - restStart_ + 2) * 1000;
    restFrom_ = time;
    askDeviceForThreshold();
}

void CommPort::listen()
{
    if (readNotifier_)
        readNotifier_->setEnabled(true);
}

bool CommPort::listening() const { return !readNotifier_ || readNotifier_->isEnabled(); }

void CommPort::takeFromDevice()
{
    // Bytes below the device's minimum have not been reported yet; they are here all the same.
    if (reader_ >= 0)
        buffer_.append(tty::readPending(reader_));
    else if (port_.isOpen())
        buffer_.append(port_.readAll());
}

int CommPort::bytesAvailable() const
{
    if (reader_ >= 0)
        return int(buffer_.size()) + tty::pendingBytes(reader_);
    if (!port_.isOpen())
        return int(buffer_.size());
    return int(buffer_.size() + port_.bytesAvailable());
}

bool CommPort::isOpen() const { return virtual_ || port_.isOpen(); }

bool CommPort::write(const QByteArray &block)
{
    if (virtual_) {
        virtual_->written(block);
        return true;
    }
    if (!port_.isOpen())
        return false;
    if (port_.write(block) != block.size())
        return false;
    // Hand the byte to the device now rather than on the next turn of the event loop: a
    // command is on the line when its sender goes on, and the loop needs no extra wake-up.
    port_.flush();
    restFrom_ = now(); // the answer is asked for
    atLineSpeed_ = false;
    return true;
}

QByteArray CommPort::readAll()
{
    // Take whatever the device holds that has not been delivered yet.
    takeFromDevice();
    QByteArray block;
    block.swap(buffer_);
    ++reads_;
    restFrom_ = now(); // the next block is asked for
    // A block that came at the line's speed is followed by the next at that speed (a stream):
    // the reader rests for the whole of it and wakes once, not first after one latency.
    askDeviceForThreshold();
    return block;
}

void CommPort::flushInput()
{
    if (reader_ >= 0) {
        tty::discardInput(reader_);
        tty::readPending(reader_);
    } else if (port_.isOpen()) {
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }
    buffer_.clear();
    restFrom_ = now();
    atLineSpeed_ = false;
    askDeviceForThreshold();
}

void CommPort::readArrived()
{
    ++deviceReads_;
    int failure = 0;
    const QByteArray bytes = reader_ >= 0 ? tty::readPending(reader_, &failure) : port_.readAll();
    if (!bytes.isEmpty())
        failedReads_ = 0;
    else if (readFailed(failure))
        return;
    buffer_.append(bytes);
    // One queued event for this whole arrival, once the threshold is reached;
    // short of it, the device is asked for the rest.
    if (threshold_ > 0 && buffer_.size() >= threshold_) {
        scheduleEvent();
    } else {
        restFrom_ = now();
        atLineSpeed_ = false;
        askDeviceForThreshold();
    }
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
    while (isOpen() && threshold_ > 0 && buffer_.size() >= threshold_) {
        const quint64 readsBefore = reads_;
        emit received();
        if (reads_ == readsBefore)
            break;
    }
    // Left untaken (a handler further up is still busy): read on as before until it has returned.
    askDeviceForThreshold();
}

bool CommPort::readFailed(int failure)
{
    // Nothing to read (a read or a flush took the bytes after the notification) is no failure.
    if (failure == 0)
        return false;
    if (!tty::deviceGone(reader_, failure) && ++failedReads_ < kFailedReadsBeforeClose)
        return false;
    loseLine();
    return true;
}

void CommPort::lineError(QSerialPort::SerialPortError error)
{
    // A pulled adapter: the device is gone, or its reads fail again and again. A
    // single failed read is no sign of that (a flush can leave one read with
    // nothing to take), so only a run of them closes the port; closing cleanly
    // keeps anything from spinning on a dead device or writing into it.
    if (error == QSerialPort::ReadError && ++failedReads_ < kFailedReadsBeforeClose)
        return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        loseLine();
}

void CommPort::virtualReceived(const QByteArray &bytes)
{
    buffer_.append(bytes);
    if (threshold_ > 0 && buffer_.size() >= threshold_)
        scheduleEvent();
}

void CommPort::leaveVirtualDevice()
{
    virtual_ = nullptr;
    buffer_.clear();
}

void CommPort::loseLine()
{
    if (!isOpen())
        return;
    failedReads_ = 0;
    if (virtual_)
        std::exchange(virtual_, nullptr)->detach(this);
    port_.close();
    closeReader();
    buffer_.clear();
    emit lineLost();
}
