#include "platform/CommPort.h"

#include "platform/SettingsStore.h"

#include <QMetaObject>
#include <QStringList>

CommPort::CommPort(QObject *parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &CommPort::readArrived);
    connect(&port_, &QSerialPort::errorOccurred, this, &CommPort::lineError);
}

CommPort::~CommPort() = default;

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
    return 0;
}

bool CommPort::portOpen() const { return port_.isOpen(); }

bool CommPort::output(const QByteArray &block)
{
    if (!port_.isOpen())
        return false;
    return port_.write(block) == block.size();
}

QByteArray CommPort::input()
{
    // Take whatever the device holds that readyRead has not delivered yet.
    if (port_.isOpen())
        buffer_.append(port_.readAll());
    QByteArray block;
    block.swap(buffer_);
    ++reads_;
    return block;
}

void CommPort::flushInput()
{
    if (port_.isOpen()) {
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }
    buffer_.clear();
}

void CommPort::readArrived()
{
    const QByteArray bytes = port_.readAll();
    if (!bytes.isEmpty())
        failedReads_ = 0;
    buffer_.append(bytes);
    scheduleEvent();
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
