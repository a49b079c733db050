#include "tools/MemoryReadChain.h"

#include "common/SharedData.h"

#include <algorithm>

#include <optional>

namespace {

// A stop answer that came again (duplicated, or late after the stop was already taken):
// no broken chain, the awaited echo may still follow.
bool onlyStopAnswers(const QByteArray &block)
{
    return !block.isEmpty() && std::all_of(block.begin(), block.end(), [](char c) { return std::uint8_t(c) == 0xCF; });
}

} // namespace

void registerMemoryReadChain(EcuLink &link, const MemoryReadChain &chain,
                             std::function<void(const QByteArray &block, bool atCommand)> missing)
{
    ReceiveDispatcher &d = link.dispatcher();
    // The entry at Counter, when the list has one (a short list is a missing answer).
    auto entry = [&link]() -> std::optional<std::uint8_t> {
        const auto &list = shared().ReqRegs;
        if (std::size_t(link.Counter) < list.size())
            return list[link.Counter];
        return std::nullopt;
    };
    d.setHandler(chain.command, [&link, chain, entry, missing](QByteArray &block) {
        const auto hi = entry();
        if (!hi || !EcuLink::echoFound(block, std::uint8_t(255 - link.AdrReaCom))) {
            if (onlyStopAnswers(block))
                return;
            return missing(block, true);
        }
        link.sendData(*hi, std::uint8_t(chain.high), 1);
    });
    d.setHandler(chain.high, [&link, chain, entry, missing](QByteArray &block) {
        const auto hi = entry();
        if (!hi || !EcuLink::echoFound(block, *hi) || std::size_t(link.Counter) + 1 >= shared().ReqRegs.size())
            return missing(block, false);
        ++link.Counter;
        link.sendData(shared().ReqRegs[link.Counter], std::uint8_t(chain.low), 1);
    });
    d.setHandler(chain.low, [&link, chain, entry, missing](QByteArray &block) {
        const auto lo = entry();
        if (!lo || !EcuLink::echoFound(block, *lo))
            return missing(block, false);
        const bool last = chain.oneAddress || std::size_t(link.Counter) + 1 >= shared().ReqRegs.size();
        if (last) {
            link.sendData(0xF0, std::uint8_t(chain.stream), chain.threshold);
        } else {
            link.sendData(link.AdrReaCom, std::uint8_t(chain.command), 1);
            ++link.Counter;
        }
    });
}
