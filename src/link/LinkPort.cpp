#include "link/LinkPort.h"

#include "common/UnreadableSettings.h"

#include <QDateTime>
#include <algorithm>

LinkPort::LinkPort(QObject *parent) : QObject(parent), debugFolder_(DebugLog::defaultFolder())
{
    connect(&port_, &CommPort::received, this, &LinkPort::received);
    connect(&port_, &CommPort::lineLost, this, &LinkPort::lineLost);
    tailWatch_.setSingleShot(true);
    tailWatch_.setTimerType(Qt::PreciseTimer);
    connect(&tailWatch_, &ClockTimer::timeout, this, &LinkPort::readTail);
}

CommPort::OpenResult LinkPort::openFromSettings(LinkSettings &settings)
{
    // A port number that does not read is taken as its default, as every other setting is, and
    // the user is told once which value was not read.
    settings.load();
    unreadable::tellSoon();
    return openNumbered(settings.portNumber(), settings.lineSettings());
}

CommPort::OpenResult LinkPort::openNumbered(int number, const QString &settings)
{
    port_.setPortNumber(number);
    port_.setSettings(settings);
    return port_.open();
}

LinkPort::LogOpening LinkPort::openDebugLogIfWanted(const LinkSettings &settings, bool tell)
{
    if (debugLog_.state() != DebugLog::State::None)
        return LogOpening::NotWanted;
    // A value that does not read is taken as its default (no debug log) and told once.
    if (tell)
        unreadable::tellSoon();
    if (!settings.debugLogWanted())
        return LogOpening::NotWanted;
    return debugLog_.open(debugFolder_, QDateTime::currentDateTime()) ? LogOpening::Opened : LogOpening::Failed;
}

void LinkPort::watchTail(bool wanted)
{
    if (!wanted) {
        tailWatch_.stop();
        return;
    }
    // Longer than a whole block of the stream takes on the wire, and an adapter's holding
    // back: a running stream's next block comes first, so the watch never wakes between blocks.
    tailHeld_ = -1;
    tailLooked_ = tailQuiet_;
    const int blockBytes = std::max(port_.readThreshold(), 1) + 3;
    tailWatch_.start(CommPort::kAdapterLatencyMs + blockBytes * port_.byteTimeUs() / 1000 + 1);
}

void LinkPort::readTail()
{
    if (!port_.isOpen() || !tail_.ready || !tail_.ready())
        return;
    const int held = port_.bytesAvailable();
    if (held != tailHeld_) {
        // Still coming in (or the first look): look again once it has stopped.
        tailHeld_ = held;
        tailWatch_.start();
        return;
    }
    if (held == 0 && (tailLooked_ || !tail_.framesHeld()))
        return; // nothing since the last look, or nothing to hand on: the next block looks again
    // Quiet: what the device holds, if anything, is the tail, and the last frames read may now
    // be handed on without the frame after them.
    tailQuiet_ = true;
    tail_.take(port_.readAll());
    tailQuiet_ = false;
    tailLooked_ = true;
}
