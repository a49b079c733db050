#pragma once
#include "link/ChainExchange.h"
#include "link/MainView.h"
#include "display/ChainWindow.h"

#include <QByteArray>
#include <cstdint>

// What the map trace window offers the chains it drives.
class MapTraceView {
public:
    virtual ~MapTraceView() = default;
    // Shows the address dialog owned by the window.
    virtual void openPresets() = 0;
    virtual void sendComm() = 0;
    virtual void getMap(const QByteArray &receivedBlock) = 0;
    virtual void getTraceData(const QByteArray &receivedBlock) = 0;
    virtual void CommError() = 0;
    // False once the window has closed, though it may not be deleted yet.
    virtual bool open() const = 0;
};

namespace maptrace {

inline const QString kWindow = QStringLiteral("MapTraceWindow");

// The receive states: the stop answer opens the window; a read of one scale or map byte
// (read command, high and low address byte, its stream, the stop answer before the
// next read); the trace of engine speed and throttle the same way, streaming on.
enum class Step {
    kOpen,
    kReadStart,
    kReadHigh,
    kReadLow,
    kReadStream,
    kReadNext,
    kTraceStart,
    kTraceHigh,
    kTraceLow,
    kTraceStream,
};
constexpr const char *receiveChainName(Step) { return "map trace"; }
using enum Step;

// True while the link is between a memory-read command and its last address byte:
// a 0x30 sent then would be taken for an address byte.
bool inAddressChain(ReceiveState readMode);

} // namespace maptrace

// The receive states of map tracing: open the window, read one scale or map byte
// per chain, then stream engine speed and throttle.
class MapTraceStates {
public:
    MapTraceStates(ChainExchange &link, MainView &view, ChainWindow<MapTraceView> traceWindow);

private:
    struct Chain {
        ReceiveState command, high, low, stream;
        std::uint8_t threshold;
        bool oneAddress;
    };
    void registerChain(const Chain &chain);
    MapTraceView *window() const;
    void missing(const QByteArray &block, bool awaitingCommand);
    // The window closed while its chain ran on: stop the stream, back to the idle stream.
    void backToIdle();

    ChainExchange &link_;
    MainView &view_;
    ChainWindow<MapTraceView> window_;
};
