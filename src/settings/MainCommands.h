#pragma once
#include <functional>

class ConnectAndScan;
class WideBandControl;

// What the connection and settings dialogs ask of the main window they are opened
// from: its link's Connect and unit-id scan, its wide-band control, to apply the stored
// settings again (which may connect at once) and to connect afresh.
class MainCommands {
public:
    virtual ~MainCommands() = default;
    virtual ConnectAndScan &connectAndScan() = 0;
    virtual WideBandControl &mts() = 0;
    virtual void setStatusBar() = 0;
    virtual void connectEngine() = 0;
    // Ends the exchange under way the safe way, closes the port and closes every unit
    // function window (a scan of unit ids wakes units none of them was opened for); then `then`.
    virtual void endUnitWork(std::function<void()> then) { then(); }
};
