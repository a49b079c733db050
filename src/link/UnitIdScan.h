#pragma once
#include "link/ConnectTicket.h"
#include "link/ReceiveDispatcher.h"
#include "platform/TickTimer.h"

#include <QObject>
#include <cstdint>
#include <memory>

class EcuLink;
class MainView;

// Which unit ids answer on the ECU port: the wake-up burst FF FF <id> for every
// id from FE down to 00, each byte followed by a 300 ms wait; a unit answers
// with 255 - id. Runs on the event loop: run() opens the port and sends the first
// byte, and each wait's end sends the next byte or tests the answer and goes on
// with the next id.
//
// Held by shared_ptr: opening the port completes later (it ends the exchange under way
// first, and may ask the ignition question), and the window that started the scan may go
// away meanwhile.
class UnitIdScan : public QObject, public std::enable_shared_from_this<UnitIdScan> {
    Q_OBJECT
public:
    struct Range {
        std::uint8_t first = 0xFE;
        std::uint8_t last = 0x00;
    };
    // The scan's one receive state.
    enum class Step { kReadMode };
    friend constexpr const char *receiveChainName(Step) { return "unit-id scan"; }
    using enum Step;
    // Each id's wait for an answer, and the receive threshold meanwhile.
    static constexpr int kByteWait = 300;
    static constexpr int kThreshold = 20;

    // `view`: the main window, whose unit functions are off while the scan owns the link.
    explicit UnitIdScan(EcuLink &link, MainView *view = nullptr);

    // The ids a new scan tries; tests narrow it, the program keeps FE to 00.
    static void setDefaultRange(Range range);
    static Range defaultRange();

    // Switches the unit functions off (the reconnect after the scan brings them
    // back), opens the port and sends the first byte once it has opened; the event loop
    // does the rest. Ends (not running) when the port did not open. While Connect (or another
    // scan) holds the link, the scan starts once that has ended.
    void run();
    // The step in progress finishes, then the scan ends as completed.
    void cancel();
    // Ends the scan at once: nothing more is sent, read or reported.
    void stop();
    // The owner goes away: ends the scan at once, leaving the main window's buttons alone.
    void abandon();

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
    enum class End { Completed, Failed, NotStarted, Stopped };
    void tryId();
    void sendByte();
    void byteWaited();
    void finish(End end);
    void enableConnects(bool on);

    EcuLink &link_;
    MainView *view_ = nullptr;
    Range range_;
    std::uint8_t id_ = 0;
    // The id whose burst is on the line, and how many of its three bytes went out.
    std::uint8_t sent_ = 0;
    int burstBytes_ = 0;
    bool firstId_ = true;
    bool running_ = false;
    bool stopped_ = false;
    bool waitingForConnect_ = false;
    // The scan's hold on the link: its bursts go out only while it holds.
    ConnectTicket ticket_ = 0;
    TickTimer byteWait_;
};
