#include "tools/MemoryReadChain.h"

#include "params/SharedData.h"

#include <algorithm>

#include <memory>
#include <optional>

namespace {

// An answer that came again (a line or unit that sends it twice, or a stop answer late
// after the stop was already taken): no broken chain, the awaited echo may still follow.
bool onlyRepeats(const QByteArray &block, std::optional<std::uint8_t> taken, bool atCommand)
{
    return !block.isEmpty() && std::all_of(block.begin(), block.end(), [&](char c) {
        const auto b = std::uint8_t(c);
        return (taken && b == *taken) || (atCommand && b == 0xCF);
    });
}

} // namespace

void sendAddressRequest(ChainExchange &link, ReceiveState state)
{
    const auto &list = link.chain().requestList();
    const std::size_t at = link.chain().listIndex();
    std::vector<std::uint8_t> address;
    if (at + 1 < list.size())
        address = {list[at], list[at + 1]};
    link.sendData(link.chain().memoryReadCommand(), state, 1, std::move(address));
}

void registerMemoryReadChain(ChainExchange &link, const MemoryReadChain &chain,
                             std::function<void(const QByteArray &block, bool atCommand)> missing)
{
    ReceiveDispatcher &d = link.receiveStates().dispatcher();
    // The answer the chain took last: the same byte again on its own is that answer repeated.
    auto taken = std::make_shared<std::optional<std::uint8_t>>();
    // The entry at the list index, when the list has one (a short list is a missing answer).
    auto entry = [&link]() -> std::optional<std::uint8_t> {
        const auto &list = link.chain().requestList();
        if (std::size_t(link.chain().listIndex()) < list.size())
            return list[link.chain().listIndex()];
        return std::nullopt;
    };
    d.setHandler(chain.command, [&link, chain, entry, missing, taken](QByteArray &block) {
        const auto hi = entry();
        const auto answer = std::uint8_t(255 - link.chain().memoryReadCommand());
        if (!hi || !link.answerHeard(answer)) {
            if (!onlyRepeats(block, *taken, true))
                missing(block, true);
            return ChainExchange::Heard::Nothing;
        }
        *taken = answer;
        link.sendData(*hi, chain.high, 1);
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(chain.high, [&link, chain, entry, missing, taken](QByteArray &block) {
        const auto hi = entry();
        if (!hi || std::size_t(link.chain().listIndex()) + 1 >= link.chain().requestList().size()) {
            missing(block, false);
            return ChainExchange::Heard::Nothing;
        }
        if (!link.answerHeard(*hi)) {
            if (!onlyRepeats(block, *taken, false))
                missing(block, false);
            return ChainExchange::Heard::Nothing;
        }
        *taken = *hi;
        link.chain().setListIndex(link.chain().listIndex() + 1);
        link.sendData(link.chain().requestList()[link.chain().listIndex()], chain.low, 1);
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(chain.low, [&link, chain, entry, missing, taken](QByteArray &block) {
        const auto lo = entry();
        if (!lo) {
            missing(block, false);
            return ChainExchange::Heard::Nothing;
        }
        if (!link.answerHeard(*lo)) {
            if (!onlyRepeats(block, *taken, false))
                missing(block, false);
            return ChainExchange::Heard::Nothing;
        }
        *taken = *lo;
        const bool last = chain.oneAddress || std::size_t(link.chain().listIndex()) + 1 >= link.chain().requestList().size();
        if (last) {
            link.sendData(0xF0, chain.stream, chain.threshold);
        } else {
            link.chain().setListIndex(link.chain().listIndex() + 1);
            sendAddressRequest(link, chain.command);
        }
        return ChainExchange::Heard::Answer;
    });
}
