#include "link/EcuLink.h"

#include "common/Convert.h"
#include "common/Failure.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <exception>

namespace {
const QString kTitle = QStringLiteral("Dazide Torvane I");
constexpr int kTypeMismatch = 13;
constexpr int kPathAccessError = 75;
} // namespace

EcuLink::EcuLink(QObject *parent) : QObject(parent), debugFolder_(DebugLog::defaultFolder())
{
    connect(&port_, &CommPort::onComm, this, &EcuLink::MSComm1_OnComm);
    // Queued: the reaction shows a message, which must not run inside the port's own error report.
    connect(&port_, &CommPort::lineLost, this, [this] {
        if (port_.portOpen())
            return; // opened again meanwhile
        ReadMode = 8; // no chain goes on on a closed line
        emit linkLost();
    }, Qt::QueuedConnection);
}

void EcuLink::showOpenFailure(int number)
{
    QString text;
    if (number == CommPort::kInvalidPortNumber)
        text = langText(texts::InvalidPortNumber);
    else if (number == CommPort::kPortAlreadyOpen)
        text = langText(texts::PortAlreadyOpen);
    else
        text = langText(texts::UnexpectedError) + QString::number(number);
    msgbox::show(text, kTitle, msgbox::Buttons::Ok, msgbox::Icon::None);
}

bool EcuLink::openPort()
{
    closePort();
    const auto number = convert::toInt16(settings::read(QStringLiteral("Comms"), QStringLiteral("ComPort")));
    if (!number) {
        showOpenFailure(kTypeMismatch);
        return false;
    }
    port_.setCommPort(*number);
    port_.setSettings(settings::read(QStringLiteral("Comms"), QStringLiteral("Speed")) + QStringLiteral(",N,8,1"));
    if (const int failure = port_.setPortOpen(true)) {
        showOpenFailure(failure);
        return false;
    }
    openDebugLogIfWanted();
    return true;
}

void EcuLink::openDebugLogIfWanted(bool report)
{
    if (debugLog_.state() != DebugLog::State::None)
        return;
    const auto wanted = convert::toInt32(settings::read(QStringLiteral("Comms"), QStringLiteral("Debug")));
    if (!wanted) {
        if (report)
            showOpenFailure(kTypeMismatch);
        return;
    }
    if (*wanted == 0)
        return;
    if (!debugLog_.open(debugFolder_, QDateTime::currentDateTime()) && report)
        showOpenFailure(kPathAccessError);
}

void EcuLink::closePort()
{
    if (!port_.portOpen())
        return;
    stopData();
    port_.setPortOpen(false);
}

void EcuLink::sendData(std::uint8_t Sdata, std::uint8_t RMode, std::uint8_t RTresh)
{
    port_.setRThreshold(RTresh);
    port_.setInputLen(0);
    ReadMode = RMode;
    sendByte(Sdata);
}

void EcuLink::sendByte(std::uint8_t byte) { port_.output(QByteArray(1, char(byte))); }

void EcuLink::startData() { sendByte(0xF0); }

void EcuLink::stopData()
{
    ReadMode = 8;
    if (!port_.output(QByteArray(1, char(0x30))))
        return; // a closed port: no wait, no flush
    tick::WAITmS(100);
    port_.flushInput();
}

bool EcuLink::echoFound(const QByteArray &Rdata, std::uint8_t expected)
{
    return Rdata.contains(char(expected));
}

void EcuLink::setProgBar()
{
    progCount_ += 5;
    if (progCount_ > 100)
        progCount_ = 0;
    emit progressChanged(progCount_);
}

void EcuLink::recordRequestList(const std::vector<std::uint8_t> &list)
{
    if (debugLog_.isOpen())
        debugLog_.writeRequestList(list);
}

void EcuLink::MSComm1_OnComm()
{
    if (port_.commEvent() != CommPort::kEventReceive)
        return;
    // A handler that shows a modal message lets events run underneath it; its own
    // event is not run again inside it: the bytes wait until it has returned.
    if (inHandler_)
        return;
    handleBlock(port_.input());
}

void EcuLink::handleBlock(QByteArray block)
{
    inHandler_ = true;
    try {
        dispatcher_.dispatch(ReadMode, block);
    } catch (const std::exception &) {
        inHandler_ = false;
        return; // a failure ends this event: no record
    }
    inHandler_ = false;
    if (debugLog_.isOpen())
        debugLog_.writeReceived(block);
}
