#pragma once
#include "link/ReceiveState.h"

#include <cstdint>
#include <optional>
#include <vector>

// What asked for the running stream: the bytes sent since the last stop, each with the
// arguments its command names, and, once 0xF0 went out, those bytes with the stream's state
// and threshold. Starting the stream afresh sends them again, each after its answer.
class StreamRequest {
public:
    // The link's own states while it starts a stream afresh: its stop, then its request.
    enum class RestartStep { kRestartStopped, kRestartRequest };
    friend constexpr const char *receiveChainName(RestartStep) { return "stream restart"; }
    using enum RestartStep;

    struct Byte {
        std::uint8_t byte = 0;
        std::vector<std::uint8_t> arguments; // the arguments a command names
        bool argument = false;               // an argument: answered by itself
        bool anyAnswer = false;              // an active test's code or value: any block answers it
    };

    // A byte the exchange sends in `state` with `threshold`; `argument`: the unit takes it as an
    // argument, `anyAnswer`: any block answers it.
    void note(std::uint8_t byte, const std::vector<std::uint8_t> &arguments, ReceiveState state, int threshold,
              bool argument, bool anyAnswer);
    // A stop went out: it ends what was asked for.
    void stopped() { pending_.clear(); }
    // The stream switched between two states of the same frames (showing, logging).
    void switched(ReceiveState from, ReceiveState to);

    const std::vector<Byte> &bytes() const { return stream_; }
    // The state of the stream asked for; none before the first 0xF0.
    std::optional<ReceiveState> state() const { return state_; }
    int threshold() const { return threshold_; }
    static bool restarting(ReceiveState state) { return state.in<RestartStep>(); }

private:
    std::vector<Byte> pending_;
    std::vector<Byte> stream_;
    std::optional<ReceiveState> state_;
    int threshold_ = 0;
};
