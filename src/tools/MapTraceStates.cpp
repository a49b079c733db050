#include "tools/MapTraceStates.h"

#include "params/SharedData.h"
#include "link/UnitIdentification.h"
#include "tools/MemoryReadChain.h"

#include <optional>

namespace maptrace {
namespace {
// The receive threshold of a map or scale byte's stream and of the trace's.
constexpr std::uint8_t kReadThreshold = 6;
constexpr std::uint8_t kTraceThreshold = 10;
} // namespace

bool inAddressChain(ReceiveState readMode)
{
    for (ReceiveState state : {kReadStart, kReadHigh, kReadLow, kTraceStart, kTraceHigh, kTraceLow})
        if (readMode == state)
            return true;
    return false;
}

} // namespace maptrace

MapTraceStates::MapTraceStates(ChainExchange &link, MainView &view, ChainWindow<MapTraceView> traceWindow)
    : link_(link), view_(view), window_(std::move(traceWindow))
{
    using namespace maptrace;
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    link_.receiveStates().setStateKind({kReadStream, kTraceStream}, ChainExchange::StateKind::Streaming);
    d.setHandler(kOpen, [this](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        window_.show();
        MapTraceView *w = window();
        if (!w) {
            // No window to trace in: back to the idle stream.
            backToIdle();
            return ChainExchange::Heard::Answer;
        }
        ident::disableEngineFunctions(view_);
        w->openPresets();
        return ChainExchange::Heard::Answer;
    });

    registerChain({kReadStart, kReadHigh, kReadLow, kReadStream, kReadThreshold, true});
    registerChain({kTraceStart, kTraceHigh, kTraceLow, kTraceStream, kTraceThreshold, false});

    d.setHandler(kReadStream, [this](QByteArray &block) {
        if (MapTraceView *w = window())
            w->getMap(block);
        else
            backToIdle();
        link_.stepProgress();
    });
    d.setHandler(kTraceStream, [this](QByteArray &block) {
        // Frames on the stream's own grid: an engine-speed byte 0xFF followed by 03 never shifts them.
        if (MapTraceView *w = window()) {
            if (const auto frame = link_.streamFrame(block, 3))
                w->getTraceData(*frame);
        }
        else
            backToIdle();
        link_.stepProgress();
    });
    d.setHandler(kReadNext, [this](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        if (MapTraceView *w = window())
            w->sendComm();
        else
            backToIdle();
        return ChainExchange::Heard::Answer;
    });
}

MapTraceView *MapTraceStates::window() const
{
    MapTraceView *w = window_.open();
    return w && w->open() ? w : nullptr;
}

void MapTraceStates::backToIdle() { link_.endChain(); }

void MapTraceStates::missing(const QByteArray &block, bool awaitingCommand)
{
    Q_UNUSED(block);
    Q_UNUSED(awaitingCommand);
    // The chain is broken: leave it and return to the idle stream, so that no further
    // block reaches the chain; the window says so once.
    link_.abandonChain();
    if (MapTraceView *w = window())
        w->CommError();
}

void MapTraceStates::registerChain(const Chain &chain)
{
    registerMemoryReadChain(link_, {chain.command, chain.high, chain.low, chain.stream, chain.threshold, chain.oneAddress},
                            [this](const QByteArray &block, bool atCommand) { missing(block, atCommand); });
}
