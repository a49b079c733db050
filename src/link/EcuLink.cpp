#include "link/EcuLink.h"

#include "common/ProgramTitle.h"
#include "lang/Texts.h"
#include "link/PortOpenFailure.h"
#include "platform/MessageBox.h"

#include <QTimer>

namespace {
constexpr int kPathAccessError = 75;
// Shut-down waits at most this long for the chain to end and the unit to answer the stop,
// so that the program is gone within 5 s of its close.
constexpr int kShutDownWaitMs = 4500;
} // namespace

// Not a delegating constructor: its argument, the link's own settings, does not exist before it runs.
EcuLink::EcuLink(QObject *parent) : QObject(parent), settings_(ownSettings_)
{
    wireParts();
}

EcuLink::EcuLink(LinkSettings &settings, QObject *parent) : QObject(parent), settings_(settings)
{
    wireParts();
}

void EcuLink::wireParts()
{
    connect(&port_, &LinkPort::received, &exchange_, &LinkExchange::takeReceived);
    port_.setTailReader({
        [this] { return exchange_.mayReadTail(); },
        [this] { return receiver_.holdsWholeFrame(); },
        [this](QByteArray block) { exchange_.handleBlock(std::move(block)); },
    });
    // Queued: the reaction shows a message, which must not run inside the port's own error report.
    connect(&port_, &LinkPort::lineLost, this, [this] {
        if (port_.isOpen())
            return; // opened again meanwhile
        exchange_.lineLost();
        emit linkLost();
    }, Qt::QueuedConnection);
    connect(&exchange_, &LinkExchange::takingOver, this, &EcuLink::takingOver);
    connect(&exchange_, &LinkExchange::answerOverdue, this, &EcuLink::answerOverdue);
    connect(&exchange_, &LinkExchange::ignitionCycleNeeded, this, [this] {
        const bool closing = exchange_.settling() || exchange_.shuttingDown();
        emit ignitionCycleNeeded();
        // Connect and a close ask at the port's next opening; a window's end asks now.
        if (!closing)
            QTimer::singleShot(0, this, [this] {
                if (exchange_.unitMayAwaitValue() && !exchange_.settling() && !exchange_.shuttingDown())
                    confirmIgnitionCycle();
            });
    });
}

bool EcuLink::openPort()
{
    // The program is closing: no port opens again, so nothing that was waiting to run (a
    // scan, a connect) can send a byte after the main window's close.
    if (exchange_.shuttingDown())
        return false;
    closePort();
    if (!confirmIgnitionCycle())
        return false;
    if (const CommPort::OpenResult result = port_.openFromSettings(settings_); !result.opened()) {
        tell({portOpenFailureText(result, port().portNumber()), msgbox::Icon::None});
        return false;
    }
    exchange_.portOpened();
    openDebugLogIfWanted();
    return true;
}

CommPort::OpenResult EcuLink::openScanned(int number, const QString &settings)
{
    return port_.openNumbered(number, settings);
}

void EcuLink::discardInput()
{
    port_.flushInput();
    exchange_.inputFlushed();
}

void EcuLink::openDebugLogIfWanted(bool report)
{
    if (port_.openDebugLogIfWanted(settings_, report) == LinkPort::LogOpening::Failed && report)
        tell({unexpectedErrorText(kPathAccessError), msgbox::Icon::None});
}

void EcuLink::closePort(int limitMs)
{
    if (port_.isOpen())
        exchange_.settle(limitMs);
    exchange_.cancelEnd();
    if (!port_.isOpen())
        return;
    exchange_.rest();
    port_.close();
    exchange_.portClosed();
}

bool EcuLink::confirmIgnitionCycle()
{
    if (!exchange_.ignitionCycleDue())
        return true;
    if (askingIgnition_ || exchange_.shuttingDown())
        return false;
    askingIgnition_ = true;
    // A reflex Return sends nothing: OK confirms an ignition cycle only the user can have made.
    const auto answer = msgbox::show(langText(texts::LinkIgnitionCycle), programTitle(),
                                     msgbox::Buttons::OkCancelDefaultCancel, msgbox::Icon::Exclamation);
    askingIgnition_ = false;
    if (answer != msgbox::Answer::Ok)
        return false;
    exchange_.ignitionCycled();
    emit ignitionCycleDone();
    return true;
}

void EcuLink::shutDown()
{
    exchange_.beginShutDown();
    if (port_.isOpen())
        exchange_.settle(kShutDownWaitMs);
    exchange_.cancelEnd();
    exchange_.rest();
    // Nothing goes out after the close, whatever was waiting to run (a scan, a connect).
    exchange_.closeForGood();
    port_.close();
    exchange_.portClosed();
}

void EcuLink::stepProgress()
{
    progCount_ += 5;
    if (progCount_ > 100)
        progCount_ = 0;
    emit progressChanged(progCount_);
}

void EcuLink::recordRequestList(const std::vector<std::uint8_t> &list)
{
    if (port_.debugLog().isOpen())
        port_.debugLog().writeRequestList(list);
}
