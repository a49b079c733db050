#pragma once
#include "link/ChainExchange.h"
#include "link/MainView.h"
#include "display/ChainWindow.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

// What the address watch window offers the chain that feeds it.
class AddressWatchReceiver {
public:
    virtual ~AddressWatchReceiver() = default;
    virtual void showWatchedFrame(const QByteArray &receivedBlock) = 0;
};

// What the ROM read-out window offers the chains it drives.
class RomDataReceiver {
public:
    virtual ~RomDataReceiver() = default;
    virtual void sendCommFast() = 0;
    virtual void sendCommSlow() = 0;
    virtual void getRomdataFast(const QByteArray &receivedBlock) = 0;
    virtual void getRomdataSlow(const QByteArray &receivedBlock) = 0;
    virtual void CommError() = 0;
};

// The windows the memory-read chains drive.
struct MemoryReadWindows {
    ChainWindow<AddressWatchReceiver> addressWatch;
    ChainWindow<RomDataReceiver> romData;
};

namespace memread {

inline const QString kAddressWatchWindow = QStringLiteral("AddressWatchWindow");
inline const QString kRomDataWindow = QStringLiteral("RomReadWindow");

// The receive states. A chain's start is the state the window sends the read command
// with; then each address's high and low byte, then the stream.
// Address watch: the stop answer opens the window, then one read of three addresses.
enum class AddressWatchStep {
    kAddressWatchEntry,
    kAddressWatchStart,
    kAddressWatchHigh,
    kAddressWatchLow,
    kAddressWatchStream,
};
constexpr const char *receiveChainName(AddressWatchStep) { return "address watch"; }
using enum AddressWatchStep;
// The address watch streams one byte for each of its three addresses.
constexpr int kAddressWatchAddresses = 3;
// ROM read-out: the stop answer opens the window, then fast reads of eight addresses
// or slow reads of one, each read stopped before the next.
enum class RomReadStep {
    kRomEntry,
    kRomFastStart,
    kRomFastHigh,
    kRomFastLow,
    kRomFastStream,
    kRomFastNext, // the stop answer before the next fast read
    kRomSlowStart,
    kRomSlowHigh,
    kRomSlowLow,
    kRomSlowStream,
    kRomSlowNext, // the stop answer before the next slow read
};
constexpr const char *receiveChainName(RomReadStep) { return "ROM read"; }
using enum RomReadStep;

// The memory-read command byte from Comms\RomComm: one or two hexadecimal digits.
std::optional<std::uint8_t> commandFromSettings();
// High and low byte of each address, in request order.
std::vector<std::uint8_t> requestList(const std::vector<std::uint16_t> &addresses);
// True while the link is between a memory-read command and its last address byte: a 0x30
// sent then would be taken for an address byte, so the chain is left to finish first.
bool inAddressChain(ReceiveState readMode);
// The frame grid of a stream whose frame of `count` data bytes was found at `at` in `block`:
// the bytes after that frame belong to the frame in flight.
StreamGrid gridAfter(const QByteArray &block, qsizetype at, std::uint8_t count);
// Index of the first header 0xFF, `count` whose frame the next header, whole in the
// block a frame on, proves; none when the block proves no frame.
std::optional<qsizetype> findFrame(const QByteArray &block, std::uint8_t count);

} // namespace memread

// The receive states of the address watch and the ROM read-out: the memory-read
// chain of each address, then the stream handed to the window.
class MemoryReadStates {
public:
    MemoryReadStates(ChainExchange &link, MainView &view, MemoryReadWindows windows);

private:
    struct Chain {
        ReceiveState command, high, low, stream;
        std::uint8_t threshold;
        bool oneAddress;
        bool reportsMissing;
    };
    template <class T>
    void registerOpening(ReceiveState state, const ChainWindow<T> &window);
    void registerChain(const Chain &chain);
    void missing(const Chain &chain, const QByteArray &block);
    // The window closed while its chain ran on: stop the stream, back to the idle stream.
    void backToIdle();

    ChainExchange &link_;
    MainView &view_;
    MemoryReadWindows windows_;
};
