#include "link/UnitIdScan.h"

#include "link/EcuLink.h"
#include "link/UnitIdentification.h"
#include "platform/Tick.h"

namespace {
UnitIdScan::Range g_defaultRange;
}

UnitIdScan::UnitIdScan(EcuLink &link, MainView *view) : link_(link), view_(view), range_(g_defaultRange) {}

void UnitIdScan::setDefaultRange(Range range) { g_defaultRange = range; }

UnitIdScan::Range UnitIdScan::defaultRange() { return g_defaultRange; }

void UnitIdScan::cancel() { id_ = 0; }

void UnitIdScan::stop()
{
    id_ = 0;
    stopped_ = true;
}

UnitIdScan::Burst UnitIdScan::sendBurst(std::uint8_t id)
{
    for (const std::uint8_t byte : {std::uint8_t(0xFF), std::uint8_t(0xFF), id}) {
        // Refused once the program closes, or while a unit may still wait for a value.
        if (!link_.writeWakeUp(byte))
            return Burst::Failed;
        tick::waitMs(kByteWait);
        if (stopped_)
            return Burst::Stopped;
    }
    return Burst::Sent;
}

void UnitIdScan::run()
{
    if (running_)
        return;
    const auto keep = shared_from_this();
    running_ = true;
    stopped_ = false;
    // The scan's wake-ups own the line: a unit function or a connect started now would
    // talk into them. Connect comes back when the scan ends, the functions with the
    // reconnect that closing the scanner runs.
    struct ConnectButtons {
        MainView *view;
        void enable(bool on) const
        {
            if (view)
                for (Button b : {Button::Connect, Button::ConnectHICAS, Button::ConnectAirbag})
                    view->setButtonEnabled(b, on);
        }
        ~ConnectButtons() { enable(true); }
    } connectButtons{view_};
    connectButtons.enable(false);
    if (view_) {
        ident::disableEngineButtons(*view_);
        ident::disableHicasButtons(*view_);
        ident::disableAirBagButtons(*view_);
    }
    // Like Connect, the scan owns the link: a window left open cannot talk into its bursts.
    // A window closed meanwhile has started a Connect of its own, which owns the link from then on.
    struct LinkOwned {
        EcuLink &link;
        const bool &stopped;
        ~LinkOwned()
        {
            if (stopped)
                return;
            link.connectDone();
            link.scanDone();
        }
    } owned{link_, stopped_};
    link_.beginConnect();
    const bool opened = link_.openPort(); // shows its own message; the first burst then fails
    if (stopped_) { // closed during the wait of closing the port
        running_ = false;
        return;
    }
    if (!opened && link_.unitMayAwaitValue()) {
        // Declined at the ignition question: nothing was sent, and no scan runs.
        running_ = false;
        emit notStarted();
        return;
    }
    link_.setState(kReadMode);
    id_ = range_.first;
    // Above the few bytes of an answer: they stay buffered for the test after the burst.
    link_.setReadThreshold(kThreshold);
    bool first = true;
    for (;;) {
        const std::uint8_t sent = id_;
        emit trying(sent);
        if (!first)
            link_.discardInput(); // a late answer of the previous id must not count here
        const Burst burst = sendBurst(sent);
        if (burst == Burst::Stopped)
            break;
        if (burst == Burst::Failed) {
            // A port that never opened leaves the window as it was; one that went
            // away mid-scan ends the scan.
            running_ = false;
            if (!first)
                emit completed();
            return;
        }
        link_.stepProgress();
        // Cancelled during this step: its burst still carried `sent`, so an answer names it.
        if (link_.takeInput().contains(char(0xFF - sent)))
            emit found(sent);
        if (id_ <= range_.last) {
            running_ = false;
            emit completed();
            return;
        }
        --id_;
        first = false;
    }
    running_ = false;
}
