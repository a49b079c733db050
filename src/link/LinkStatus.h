#pragma once
#include "link/StreamWatch.h"
#include "platform/CommPort.h"

// The link's status as the status bar and the unit functions read it: the port, whether the
// unit answers and its frames come, and whether a window's request may act now.
class LinkStatus {
public:
    virtual ~LinkStatus() = default;
    // The port as it stands (open, number, settings, threshold): its bytes go only through the link.
    virtual const CommPort &port() const = 0;
    // True while an end or a stop is under way.
    virtual bool ending() const = 0;
    // True while an awaited answer is overdue.
    virtual bool overdue() const = 0;
    // Tells when the running stream stops bringing frames.
    virtual const StreamWatch &streamWatch() const = 0;
    // True while the unit may still wait for a value that the program could not send safely:
    // nothing goes to the port until the user confirms that the ignition was switched off and on.
    virtual bool unitMayAwaitValue() const = 0;
    // True from an ignition cycle confirmed outside Connect, or from the end of a unit-id scan,
    // until the next wake-up: windows' requests are refused; only Connect brings a unit back.
    virtual bool awaitingConnect() const = 0;
    // True while Connect or a close ends the exchange to take the link over, and while Connect
    // wakes and identifies its unit.
    virtual bool handingOver() const = 0;
};
