#pragma once
#include <QByteArray>
#include <QDebug>
#include <cstddef>
#include <functional>
#include <type_traits>

// A chain's receive states are the steps of its own scoped enumeration, declared beside the
// chain together with the chain's name, found by argument-dependent lookup:
//
//     enum class Step { kReadEntry, kReadCommand, kCodes };
//     friend constexpr const char *receiveChainName(Step) { return "self-diagnosis"; }
//
// A receive state is the pair of the chain (the enumeration's own type) and its step. Two
// chains' steps are never the same state, whatever their values, and a number, or another
// chain's step where a step of this chain is asked for, does not compile.
template <class Step>
concept ReceiveStep = std::is_enum_v<Step> && !std::is_convertible_v<Step, int> && requires(Step step) {
    { receiveChainName(step) } -> std::convertible_to<const char *>;
};

namespace receive_detail {

template <ReceiveStep Step>
const char *chainName()
{
    return receiveChainName(Step{});
}
struct Chain {
    const char *(*name)();
};
// One object per chain: its address is the chain's identity.
template <ReceiveStep Step>
inline constexpr Chain kChain{&chainName<Step>};

} // namespace receive_detail

// Which step of which chain the next block belongs to; a default-made state is none (no chain
// awaits anything in it, no handler owns it).
class ReceiveState {
public:
    constexpr ReceiveState() = default;
    template <ReceiveStep Step>
    constexpr ReceiveState(Step step) : chain_(&receive_detail::kChain<Step>), step_(static_cast<int>(step))
    {
    }

    constexpr bool isSet() const { return chain_ != nullptr; }
    // True when the state is a step of the chain `Step`.
    template <ReceiveStep Step>
    constexpr bool in() const
    {
        return chain_ == &receive_detail::kChain<Step>;
    }
    // "chain/step" for the debug output, "none" for no state.
    QByteArray name() const
    {
        return chain_ ? QByteArray(chain_->name()) + '/' + QByteArray::number(step_) : QByteArrayLiteral("none");
    }

    friend constexpr bool operator==(const ReceiveState &, const ReceiveState &) = default;

private:
    friend struct std::hash<ReceiveState>;
    const receive_detail::Chain *chain_ = nullptr;
    int step_ = 0;
};

template <>
struct std::hash<ReceiveState> {
    std::size_t operator()(const ReceiveState &state) const noexcept
    {
        return std::hash<const void *>()(state.chain_) ^ (std::hash<int>()(state.step_) * 31);
    }
};

inline QDebug operator<<(QDebug debug, const ReceiveState &state)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "ReceiveState(" << state.name() << ')';
    return debug;
}
