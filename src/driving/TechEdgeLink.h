#pragma once
#include "driving/WideBandNotice.h"
#include "driving/WideBandView.h"
#include "platform/CommPort.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>

namespace wideband {

// The air/fuel ratio of a TechEdge lambda word (0 to 32767), rounded to two decimals.
float afrFromLambdaWord(std::int16_t word);

// The controller measures 0 to 5 V in 8192 steps: a larger word is no reading.
constexpr int kLambdaWordLimit = 8192;
// A TechEdge sample frame, from its first sync byte to the next frame's.
constexpr int kTechEdgeFrameLength = 28;

// Whether a frame with this status byte carries a ratio: not while the controller reports
// that it warms up, calibrates or fails (conditions the wide-band windows name).
bool statusCarriesRatio(std::uint8_t status);

// One TechEdge sample frame as the program reads it.
struct Reading {
    std::optional<float> afr; // none: the word is outside the controller's range, or a condition
    std::uint8_t status = 0;
    std::uint8_t heater = 0;
};

// The first frame whose sync lies at offsets 0 to 28 of the block and, where
// the block reaches that far, is followed a frame length on by the next sync
// (a sync pair among a frame's data is passed over); nothing when there is
// none, when its lambda word is negative or when the block ends too early.
std::optional<Reading> decodeFrame(const QByteArray &receivedBlock);

} // namespace wideband

// The TechEdge controller on the second serial port: a short ASCII dialogue
// (reset, version, two set-up commands, start of the binary stream), then one
// air/fuel ratio per sample frame into the wide-band values and the main window's label.
// A dialogue that stalls waits for the next Connect (a controller that sends nothing, or nothing
// that answers the command, is told once, after kSilenceMs); a stream that falls silent is told after kSilenceMs, and its
// next frame takes the notice back.
class TechEdgeLink : public QObject {
    Q_OBJECT
public:
    // Receive states of the dialogue, in the order they are entered.
    enum State : std::int16_t {
        Idle = 0,
        AwaitReset = 4,
        AwaitVersion = 1,
        AwaitSetup = 2,
        AwaitSetup2 = 5,
        AwaitW = 6,
        AwaitStream = 7,
        Streaming = 3,
        // The pause between the version reply and the set-up command: what arrives is dropped.
        PauseBeforeSetup = 8,
        // The controller refused the set-up: told once, and what it sends until the next
        // Connect is dropped.
        SetupRefused = 9,
    };
    static constexpr int kFrameThreshold = 56;
    static constexpr int kSetupPauseMs = 100;
    // The controller sends frames many times a second: this long without a block, it stopped.
    static constexpr int kSilenceMs = 2000;
    // A reply not found in this many bytes is not coming: what is kept of it starts afresh.
    static constexpr int kLongestReply = 256;

    TechEdgeLink(WideBandView &view, WideBandReadings &readings, QObject *parent = nullptr);

    CommPort &port() { return port_; }

    // Opens the port and sends the first command; the receive events do the rest.
    void connectController();
    // Closes and reopens the port from the settings; shows the failure itself.
    bool openPort2();
    void closeWideBandPort();
    void onWideBandPortReceive();
    void stepProgress();
    int progCount2() const { return progCount2_; }

    std::int16_t wideBandState = Idle;
    // The stream fell silent and has not come back.
    bool silent() const { return silent_; }

signals:
    // The user must be told this; the application shows it.
    void notice(const WideBandNotice &notice);

private:
    void handleBlock(const QByteArray &receivedBlock);
    void send(std::int16_t next, bool flush, const char *command);
    void getWBO2Frame(const QByteArray &receivedBlock);
    void showOpenFailure(const CommPort::OpenResult &result);
    void sendSetup();
    void streamFellSilent();
    bool inDialogue() const;

    WideBandView &view_;
    WideBandReadings &readings_;
    CommPort port_;
    int progCount2_ = 0;
    QTimer setupPause_;
    QTimer silence_;
    bool silent_ = false;
    // What arrived of the awaited reply before its prompt and version could be read.
    QByteArray unfinishedReply_;
};
