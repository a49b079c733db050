#include "link/UnitIdScan.h"

#include "link/EcuLink.h"
#include "link/UnitIdentification.h"

namespace {
UnitIdScan::Range g_defaultRange;
}

UnitIdScan::UnitIdScan(EcuLink &link, MainView *view) : link_(link), view_(view), range_(g_defaultRange)
{
    connect(&byteWait_, &TickTimer::timeout, this, &UnitIdScan::byteWaited);
}

void UnitIdScan::setDefaultRange(Range range) { g_defaultRange = range; }

UnitIdScan::Range UnitIdScan::defaultRange() { return g_defaultRange; }

void UnitIdScan::cancel() { id_ = 0; }

void UnitIdScan::stop()
{
    id_ = 0;
    stopped_ = true;
    waitingForConnect_ = false;
    if (running_)
        finish(End::Stopped);
}

void UnitIdScan::abandon()
{
    view_ = nullptr;
    stop();
}

void UnitIdScan::enableConnects(bool on)
{
    if (view_)
        for (UnitControl c : {UnitControl::EngineConnect, UnitControl::HicasConnect, UnitControl::AirBagConnect})
            view_->setControlEnabled(c, on);
}

void UnitIdScan::run()
{
    if (running_ || waitingForConnect_)
        return;
    stopped_ = false;
    // Like Connect, the scan owns the link: a window left open cannot talk into its bursts.
    ticket_ = link_.exchange().beginConnect();
    if (!ticket_ && link_.connectUnderWay()) {
        // Two wake-ups at once would talk into each other: this one follows.
        waitingForConnect_ = true;
        link_.afterConnectEnds(this, [this] {
            waitingForConnect_ = false;
            if (!stopped_)
                run();
        });
        return;
    }
    running_ = true;
    // The scan's wake-ups own the line: a unit function or a connect started now would
    // talk into them. Connect comes back when the scan ends, the functions with the
    // reconnect that closing the scanner runs.
    enableConnects(false);
    if (view_) {
        ident::disableEngineFunctions(*view_);
        ident::disableHicasFunctions(*view_);
        ident::disableAirBagFunctions(*view_);
    }
    // Opening first closes the port, which ends the exchange under way and may ask for the
    // ignition question: the owner may stop the scan (or go away) before it has opened.
    link_.openPort([this, keep = shared_from_this()](bool opened) { // tells its own failure; the first burst then fails
        if (stopped_)
            return;
        if (!opened && link_.unitMayAwaitValue()) {
            // Declined at the ignition question: nothing was sent, and no scan runs.
            finish(End::NotStarted);
            return;
        }
        link_.setState(kReadMode);
        id_ = range_.first;
        // Above the few bytes of an answer: they stay buffered for the test after the burst.
        link_.linkPort().setReadThreshold(kThreshold);
        firstId_ = true;
        tryId();
    });
}

void UnitIdScan::tryId()
{
    sent_ = id_;
    emit trying(sent_);
    if (!running_)
        return;
    if (!firstId_)
        link_.discardInput(); // a late answer of the previous id must not count here
    burstBytes_ = 0;
    sendByte();
}

void UnitIdScan::sendByte()
{
    const std::uint8_t byte = burstBytes_ < 2 ? std::uint8_t(0xFF) : sent_;
    // Refused once the program closes, while a unit may still wait for a value, and once the
    // scan no longer holds the link (the line lost, the close).
    if (!link_.exchange().writeWakeUp(byte, ticket_)) {
        // A port that never opened leaves the window as it was; one that went away
        // mid-scan ends the scan.
        finish(firstId_ ? End::Failed : End::Completed);
        return;
    }
    ++burstBytes_;
    byteWait_.start(kByteWait);
}

void UnitIdScan::byteWaited()
{
    if (burstBytes_ < 3) {
        sendByte();
        return;
    }
    link_.stepProgress();
    // Cancelled during this step: its burst still carried `sent_`, so an answer names it.
    // What the device holds, taken past the receive states: the expectation reads it as any block.
    link_.exchange().takeAside(link_.linkPort().readAll());
    if (link_.answerHeard(std::uint8_t(0xFF - sent_))) {
        emit found(sent_);
        if (!running_)
            return;
    }
    if (id_ <= range_.last) {
        finish(End::Completed);
        return;
    }
    --id_;
    firstId_ = false;
    tryId();
}

void UnitIdScan::finish(End end)
{
    byteWait_.stop();
    running_ = false;
    if (end == End::Completed)
        emit completed();
    else if (end == End::NotStarted)
        emit notStarted();
    // Where the line was lost or the close took the link meanwhile, the link is no longer the
    // scan's to hand back.
    if (link_.exchange().holdsConnect(ticket_)) {
        link_.exchange().connectDone();
        link_.exchange().scanDone();
    }
    enableConnects(true);
}
