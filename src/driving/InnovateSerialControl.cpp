/*
 * Drives a serial port and turns its bytes into connect results, samples and time-outs for the
 * code that holds the control. A caller lists the ports with portCount, selects one by index and
 * connects; from then on the work runs on the port's signals and one quiet timer. Each packet
 * replaces the inputs that the getters read, restarts the timer and raises an event. Since a
 * handler may reconnect or disconnect from inside that event, a generation count tells running
 * code that its connection is over.
 */
#include "driving/InnovateSerialControl.h"

#include "platform/SettingsStore.h"

#include <QPointer>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

const QString kPortsSection = QStringLiteral("Ports");

// The Ports section's keys by number ("2" before "10"), other keys after them.
QStringList portKeysInOrder()
{
    QStringList keys = settings::keys(kPortsSection);
    // Equal numbers such as "2" and "02" keep the order the settings gave them.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        bool aNumber = false;
        bool bNumber = false;
        const qlonglong na = a.toLongLong(&aNumber);
        const qlonglong nb = b.toLongLong(&bNumber);
        if (aNumber != bNumber)
            return aNumber;
        return aNumber ? na < nb : a < b;
    });
    return keys;
}

} // namespace

InnovateSerialControl::InnovateSerialControl(QObject *parent) : QObject(parent)
{
    // Packets restart this timer, raw bytes do not, so a line that carries nothing but junk still
    // runs out.
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &InnovateSerialControl::quietElapsed);
    connect(&serial_, &QSerialPort::readyRead, this, &InnovateSerialControl::bytesArrived);
    connect(&serial_, &QSerialPort::errorOccurred, this, &InnovateSerialControl::lineError);
}

InnovateSerialControl::~InnovateSerialControl()
{
    ++generation_;
    quiet_.stop();
    if (serial_.isOpen())
        serial_.close();
}

void InnovateSerialControl::listPorts() const
{
    ports_.clear();
    QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    std::sort(infos.begin(), infos.end(),
              [](const QSerialPortInfo &a, const QSerialPortInfo &b) { return a.portName() < b.portName(); });
    // Names are compared as they stand: a device ttyUSB0 and a settings path /dev/ttyUSB0 make two
    // entries.
    auto listed = [this](const QString &name) {
        return std::any_of(ports_.begin(), ports_.end(), [&](const Port &p) { return p.name == name; });
    };
    for (const QSerialPortInfo &info : infos)
        if (!listed(info.portName()))
            ports_.push_back({info.portName(), info.systemLocation()});
    for (const QString &key : portKeysInOrder()) {
        const QString path = settings::read(kPortsSection, key).trimmed();
        if (!path.isEmpty() && !listed(path))
            ports_.push_back({path, path});
    }
}

int InnovateSerialControl::portCount() const
{
    listPorts();
    return int(ports_.size());
}

void InnovateSerialControl::setCurrentPort(int index) { currentPort_ = index; }

QString InnovateSerialControl::portName() const
{
    if (currentPort_ < 0 || currentPort_ >= int(ports_.size()))
        return QString();
    return ports_[std::size_t(currentPort_)].name;
}

// False means only that the index is outside the last listing. A port that fails to open still
// returns true and reports its error through the connect result.
bool InnovateSerialControl::connectPort()
{
    if (currentPort_ < 0 || currentPort_ >= int(ports_.size()))
        return false;
    close();
    const quint64 generation = ++generation_;
    serial_.setPortName(ports_[std::size_t(currentPort_)].location);
    serial_.setBaudRate(QSerialPort::Baud19200);
    serial_.setDataBits(QSerialPort::Data8);
    serial_.setParity(QSerialPort::NoParity);
    serial_.setStopBits(QSerialPort::OneStop);
    // No XON/XOFF: 0x13 is in every petrol controller's packet.
    serial_.setFlowControl(QSerialPort::NoFlowControl);
    // The state is still Closed here, so lineError ignores the signal of a failed open and the
    // failure is reported once.
    if (!serial_.open(QIODevice::ReadOnly)) {
        const int error = int(serial_.error());
        serial_.clearError();
        // The result comes as an event, after connect has returned, as it does when the port opens.
        QTimer::singleShot(0, this, [this, generation, error] {
            if (generation == generation_)
                raiseConnectResult(error);
        });
        return true;
    }
    serial_.clear(QSerialPort::Input); // what waited in the device is stale
    state_ = State::Connecting;
    quiet_.start();
    return true;
}

void InnovateSerialControl::disconnectPort()
{
    ++generation_;
    close();
}

// Leaves the generation alone: callers that must cancel a queued result or a running packet loop
// move it on themselves.
void InnovateSerialControl::close()
{
    quiet_.stop();
    if (serial_.isOpen())
        serial_.close();
    state_ = State::Closed;
    reader_.reset();
    inputs_.clear();
    bytesSeen_ = false;
    failedReads_ = 0;
    dataStarted_ = false;
    timeoutRaised_ = false;
}

void InnovateSerialControl::bytesArrived()
{
    const QByteArray bytes = serial_.readAll();
    if (bytes.isEmpty() || state_ == State::Closed)
        return;
    failedReads_ = 0;
    bytesSeen_ = true;
    const quint64 generation = generation_;
    QPointer<InnovateSerialControl> self(this);
    for (mts::Packet &packet : reader_.feed(bytes)) {
        // Set before any event, so that a handler reads the inputs of this very packet.
        inputs_ = std::move(packet.channels);
        quiet_.start();
        timeoutRaised_ = false;
        if (state_ == State::Connecting) {
            // Must come before the event, because startData called from the handler is ignored in
            // any other state. If one read completes three packets, the first then gives the
            // connect result and the other two give samples.
            state_ = State::Connected;
            raiseConnectResult(0);
        } else if (dataStarted_) {
            raiseSampleReady();
        }
        // A handler may have disconnected, reconnected or ended the program.
        if (!self || generation != generation_)
            return;
    }
}

void InnovateSerialControl::quietElapsed()
{
    if (state_ == State::Connecting) {
        // Saved first, as close clears it. Closing before the event also lets the handler connect
        // again without having its new connection closed.
        const bool junk = bytesSeen_;
        close();
        if (junk)
            raiseConnectResult(-1);
        else
            raiseTimeout();
    } else if (state_ == State::Connected && !timeoutRaised_) {
        // The port stays open for the data to resume; the flag also keeps lineError from raising a
        // second time-out for the same silence.
        timeoutRaised_ = true;
        raiseTimeout();
    }
}

void InnovateSerialControl::lineError(QSerialPort::SerialPortError error)
{
    if (state_ == State::Closed)
        return;
    // A pulled adapter: the device is gone, or its reads fail again and again (the
    // read notifier would spin on it). A flush can leave one read empty, so only a
    // run of failed reads counts.
    if (error == QSerialPort::ReadError && ++failedReads_ < kFailedReadsBeforeClose)
        return;
    // A resource error passes at once, a read error only as the twentieth with no bytes received
    // in between; other errors leave the connection as it is.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    // Let the port go, so that a later connect can find it again.
    const State was = state_;
    const bool told = timeoutRaised_;
    ++generation_;
    close();
    if (was == State::Connecting)
        raiseConnectResult(int(error));
    else if (!told)
        raiseTimeout();
}

int InnovateSerialControl::inputCount() const { return int(inputs_.size()); }

void InnovateSerialControl::setCurrentInput(int index) { currentInput_ = index; }

// The index is checked at each use because a packet may bring fewer inputs than the last. The
// pointer holds only until the next packet or close replaces them.
const mts::Channel *InnovateSerialControl::current() const
{
    if (currentInput_ < 0 || currentInput_ >= int(inputs_.size()))
        return nullptr;
    return &inputs_[std::size_t(currentInput_)];
}

int InnovateSerialControl::inputType() const
{
    const mts::Channel *c = current();
    if (!c)
        return 0;
    return c->kind == mts::ChannelKind::Lambda ? kLambdaInput : kAuxInput;
}

int InnovateSerialControl::inputFunction() const
{
    const mts::Channel *c = current();
    return c ? c->function : 0;
}

std::int32_t InnovateSerialControl::inputSample() const
{
    const mts::Channel *c = current();
    return c ? c->value : 0;
}

// Tenths to a ratio: 147 gives 14.7, which InnovateLink multiplies by sample / 1000 + 0.5, so a
// sample of 500 reads 14.7.
float InnovateSerialControl::inputAfrMultiplier() const
{
    const mts::Channel *c = current();
    return c ? float(c->afrMultiplier) / 10.0f : 0.0f;
}

// Holds for this connection alone, since close clears the flag.
void InnovateSerialControl::startData()
{
    if (state_ == State::Connected)
        dataStarted_ = true;
}
