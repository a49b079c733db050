#include "tools/MapTraceStates.h"

#include "common/SharedData.h"
#include "link/UnitIdentification.h"

#include <optional>

namespace maptrace {

bool inAddressChain(std::int16_t readMode)
{
    return (readMode >= 151 && readMode <= 153) || (readMode >= 155 && readMode <= 157);
}

} // namespace maptrace

MapTraceStates::MapTraceStates(EcuLink &link, MainView &view, WindowHost &host)
    : link_(link), view_(view), host_(host)
{
    using namespace maptrace;
    ReceiveDispatcher &d = link_.dispatcher();
    d.setHandler(kOpen, [this](QByteArray &block) {
        if (!EcuLink::echoFound(block, 0xCF))
            return;
        host_.showWindow(kWindow);
        MapTraceView *w = window();
        if (!w) {
            // No window to trace in: back to the idle stream.
            backToIdle();
            return;
        }
        ident::disableECMbtns(view_);
        w->openPresets();
    });

    registerChain({kReadStart, 152, 153, kReadStream, kReadThreshold, true});
    registerChain({kTraceStart, 156, 157, kTraceStream, kTraceThreshold, false});

    d.setHandler(kReadStream, [this](QByteArray &block) {
        if (MapTraceView *w = window())
            w->getMap(block);
        else
            backToIdle();
        link_.setProgBar();
    });
    d.setHandler(kTraceStream, [this](QByteArray &block) {
        if (MapTraceView *w = window())
            w->getTraceData(block);
        else
            backToIdle();
        link_.setProgBar();
    });
    d.setHandler(kReadNext, [this](QByteArray &block) {
        if (!EcuLink::echoFound(block, 0xCF))
            return;
        if (MapTraceView *w = window())
            w->sendComm();
        else
            backToIdle();
    });
}

MapTraceView *MapTraceStates::window() const
{
    auto *w = dynamic_cast<MapTraceView *>(host_.findWindow(maptrace::kWindow));
    return w && w->open() ? w : nullptr;
}

void MapTraceStates::backToIdle() { link_.sendData(0x30, 158, 1); }

void MapTraceStates::missing(const QByteArray &block, bool awaitingCommand)
{
    // The stream's 0x30 may be answered after its tail has been taken for the echo
    // (a map byte 0xCF); that late echo alone is no broken chain.
    if (awaitingCommand && block.contains(char(0xCF)))
        return;
    if (MapTraceView *w = window())
        w->CommError();
}

void MapTraceStates::registerChain(const Chain &chain)
{
    ReceiveDispatcher &d = link_.dispatcher();
    // The entry at Counter, when the list has one (a short list is a missing answer).
    auto entry = [this]() -> std::optional<std::uint8_t> {
        const auto &list = shared().ReqRegs;
        if (std::size_t(link_.Counter) < list.size())
            return list[link_.Counter];
        return std::nullopt;
    };
    d.setHandler(chain.command, [this, chain, entry](QByteArray &block) {
        const auto hi = entry();
        if (!hi || !EcuLink::echoFound(block, std::uint8_t(255 - link_.AdrReaCom)))
            return missing(block, true);
        link_.sendData(*hi, std::uint8_t(chain.high), 1);
    });
    d.setHandler(chain.high, [this, chain, entry](QByteArray &block) {
        const auto hi = entry();
        if (!hi || !EcuLink::echoFound(block, *hi) || std::size_t(link_.Counter) + 1 >= shared().ReqRegs.size())
            return missing(block, false);
        ++link_.Counter;
        link_.sendData(shared().ReqRegs[link_.Counter], std::uint8_t(chain.low), 1);
    });
    d.setHandler(chain.low, [this, chain, entry](QByteArray &block) {
        const auto lo = entry();
        if (!lo || !EcuLink::echoFound(block, *lo))
            return missing(block, false);
        const bool last = chain.oneAddress || std::size_t(link_.Counter) + 1 >= shared().ReqRegs.size();
        if (last) {
            link_.sendData(0xF0, std::uint8_t(chain.stream), chain.threshold);
        } else {
            link_.sendData(link_.AdrReaCom, std::uint8_t(chain.command), 1);
            ++link_.Counter;
        }
    });
}
