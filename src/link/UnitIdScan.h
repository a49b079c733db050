#pragma once
#include "link/ReceiveDispatcher.h"

#include <QObject>
#include <cstdint>
#include <memory>

class EcuLink;
class MainView;

// Which unit ids answer on the ECU port: the wake-up burst FF FF <id> for every
// id from FE down to 00, each byte followed by a 300 ms wait; a unit answers
// with 255 - id. Runs inside the caller (every wait handles events), so the
// owner can cancel or stop it from a click during a wait.
//
// Held by shared_ptr: a run keeps its object alive, so the window that started
// it may close (and go away) inside one of the waits.
class UnitIdScan : public QObject, public std::enable_shared_from_this<UnitIdScan> {
    Q_OBJECT
public:
    struct Range {
        std::uint8_t first = 0xFE;
        std::uint8_t last = 0x00;
    };
    // The scan's one receive state.
    static constexpr ReceiveState kReadMode = 16;
    // Each id's wait for an answer, and the receive threshold meanwhile.
    static constexpr int kByteWait = 300;
    static constexpr int kThreshold = 20;

    // `view`: the main window, whose unit functions are off while the scan owns the link.
    explicit UnitIdScan(EcuLink &link, MainView *view = nullptr);

    // The ids a new scan tries; tests narrow it, the program keeps FE to 00.
    static void setDefaultRange(Range range);
    static Range defaultRange();

    // Switches the unit functions off (the reconnect after the scan brings them
    // back), opens the port and tries every id of the range; returns when the scan
    // has ended, was stopped, or the port failed.
    void run();
    // The step in progress finishes, then the scan ends as completed.
    void cancel();
    // Ends the scan at once: after the wait in progress nothing more is sent,
    // read or reported.
    void stop();

    bool running() const { return running_; }
    std::uint8_t currentId() const { return id_; }

signals:
    void trying(std::uint8_t id);
    void found(std::uint8_t id);
    // The last id was tried, or the scan was cancelled, or the port failed mid-scan.
    void completed();
    // No id was tried: a unit may still wait for a value, and the user did not confirm the
    // ignition cycle that must come before any byte.
    void notStarted();

private:
    enum class Burst { Sent, Failed, Stopped };
    Burst sendBurst(std::uint8_t id);

    EcuLink &link_;
    MainView *view_ = nullptr;
    Range range_;
    std::uint8_t id_ = 0;
    bool running_ = false;
    bool stopped_ = false;
};
