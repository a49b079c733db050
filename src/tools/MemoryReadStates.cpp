#include "tools/MemoryReadStates.h"

#include "platform/Convert.h"
#include "params/SharedData.h"
#include "link/ProvenFrame.h"
#include "link/UnitIdentification.h"
#include "tools/MemoryReadChain.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"

#include <algorithm>

namespace memread {

std::optional<std::uint8_t> commandFromSettings()
{
    const QString text = unreadable::checkedText(QStringLiteral("Comms"), QStringLiteral("RomComm")).trimmed();
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    const auto value = convert::fromHex(text, 2);
    if (!value)
        return std::nullopt;
    return std::uint8_t(*value);
}

std::vector<std::uint8_t> requestList(const std::vector<std::uint16_t> &addresses)
{
    std::vector<std::uint8_t> list;
    list.reserve(addresses.size() * 2);
    for (std::uint16_t a : addresses) {
        list.push_back(std::uint8_t(a / 256));
        list.push_back(std::uint8_t(a % 256));
    }
    return list;
}

bool inAddressChain(ReceiveState readMode)
{
    for (ReceiveState state : std::initializer_list<ReceiveState>{kAddressWatchStart, kAddressWatchHigh, kAddressWatchLow,
                                                                  kRomFastStart, kRomFastHigh, kRomFastLow, kRomSlowStart,
                                                                  kRomSlowHigh, kRomSlowLow})
        if (readMode == state)
            return true;
    return false;
}

StreamGrid gridAfter(const QByteArray &block, qsizetype at, std::uint8_t count)
{
    const int frameBytes = int(count) + 2;
    const qsizetype after = block.size() - (at + frameBytes);
    return {frameBytes, int(std::max<qsizetype>(0, after) % frameBytes)};
}

std::optional<qsizetype> findFrame(const QByteArray &block, std::uint8_t count)
{
    // Only the next header, whole in this block, proves the frame: a data byte 0xFF
    // followed by a byte equal to the count, or a frame cut short, is never taken. Not
    // the stream reader: each read takes one frame and stops the stream in the block that
    // brought it, and the stop's frame grid is counted from that same block.
    return frames::provenFrame(block, block.size(), count);
}

} // namespace memread

MemoryReadStates::MemoryReadStates(ChainExchange &link, MainView &view, MemoryReadWindows windows)
    : link_(link), view_(view), windows_(std::move(windows))
{
    using namespace memread;
    registerOpening(kAddressWatchEntry, windows_.addressWatch);
    registerOpening(kRomEntry, windows_.romData);

    link_.receiveStates().setStateKind({kAddressWatchStream, kRomFastStream, kRomSlowStream}, ChainExchange::StateKind::Streaming);
    registerChain({kAddressWatchStart, kAddressWatchHigh, kAddressWatchLow, kAddressWatchStream, 10, false, false});
    registerChain({kRomFastStart, kRomFastHigh, kRomFastLow, kRomFastStream, 20, false, true});
    registerChain({kRomSlowStart, kRomSlowHigh, kRomSlowLow, kRomSlowStream, 6, true, true});

    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    // A streaming state hands the block to its window; without one the stream is stopped.
    auto stream = [this](auto call) {
        return [this, call](QByteArray &block) {
            if (!call(block))
                backToIdle();
            link_.stepProgress();
        };
    };
    d.setHandler(kAddressWatchStream, stream([this](QByteArray &block) {
        AddressWatchReceiver *w = windows_.addressWatch.open();
        // Frames on the stream's own grid: a watched byte 0xFF never shifts the frame.
        const auto frame = link_.streamFrame(block, kAddressWatchAddresses);
        if (w && frame)
            w->showWatchedFrame(*frame);
        return w != nullptr;
    }));
    d.setHandler(kRomFastStream, stream([this](QByteArray &block) {
        RomDataReceiver *w = windows_.romData.open();
        if (w)
            w->getRomdataFast(block);
        return w != nullptr;
    }));
    d.setHandler(kRomSlowStream, stream([this](QByteArray &block) {
        RomDataReceiver *w = windows_.romData.open();
        if (w)
            w->getRomdataSlow(block);
        return w != nullptr;
    }));
    auto next = [this](bool fast) {
        return [this, fast](QByteArray &) {
            if (!link_.answerHeard(0xCF))
                return ChainExchange::Heard::Nothing;
            RomDataReceiver *w = windows_.romData.open();
            if (!w) {
                backToIdle();
                return ChainExchange::Heard::Answer;
            }
            fast ? w->sendCommFast() : w->sendCommSlow();
            return ChainExchange::Heard::Answer;
        };
    };
    d.setHandler(kRomFastNext, next(true));
    d.setHandler(kRomSlowNext, next(false));
}

void MemoryReadStates::backToIdle() { link_.endChain(); }

template <class T>
void MemoryReadStates::registerOpening(ReceiveState state, const ChainWindow<T> &window)
{
    link_.receiveStates().dispatcher().setHandler(state, [this, &window](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        if (!window.show()) {
            // No window to drive the tool: back to the idle stream.
            link_.returnToIdle();
            return ChainExchange::Heard::Answer;
        }
        ident::disableEngineFunctions(view_);
        return ChainExchange::Heard::Answer;
    });
}

void MemoryReadStates::missing(const Chain &chain, const QByteArray &block)
{
    Q_UNUSED(block);
    if (!chain.reportsMissing)
        return;
    // The chain is broken: leave it (the unit may still stream or wait for an address
    // byte) and return to the idle stream; the window says so once.
    link_.abandonChain();
    windows_.romData.with([](RomDataReceiver &w) { w.CommError(); });
}

void MemoryReadStates::registerChain(const Chain &chain)
{
    registerMemoryReadChain(link_, {chain.command, chain.high, chain.low, chain.stream, chain.threshold, chain.oneAddress},
                            [this, chain](const QByteArray &block, bool) { missing(chain, block); });
}
