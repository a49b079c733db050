#pragma once
#include <QObject>
#include <functional>
#include <memory>

class MainView;
class UnitIdScan;

// Connect and the unit-id scan (Find ECU) as the main window and the communication dialog see
// them: whether Connect owns the link or the program closes, Connect's end, and a new scan.
class ConnectAndScan {
public:
    virtual ~ConnectAndScan() = default;
    // Connect owns the link from its press until its unit's idle stream runs (or the line is lost).
    virtual bool connectUnderWay() const = 0;
    virtual bool shuttingDown() const = 0;
    // `then` runs once, queued, when Connect (or the unit-id scan) next gives up the link;
    // nothing once `context` is gone.
    virtual void afterConnectEnds(QObject *context, std::function<void()> then) = 0;
    // A unit-id scan on this link; it switches the unit controls of `view` while it runs.
    virtual std::shared_ptr<UnitIdScan> newUnitIdScan(MainView *view) = 0;
};
