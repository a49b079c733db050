#pragma once
#include "link/ReceiveState.h"

#include "platform/ElapsedClock.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The frames of a stream being stopped: `frameBytes` a frame (header included), and
// how many bytes of the frame in flight the program has already seen. A stop answer
// can only stand where a frame would begin.
struct StreamGrid {
    int frameBytes = 0; // 0: not known
    int seen = 0;
};

// The link's state as types: who holds the link, and under a holder that may use the line,
// what the line does. Each state carries the data it needs and nothing else, so a state that
// nobody planned (a stop while every unit sleeps, a handover after the close) has no value.
//
// What each holder does with the events that reach it:
// - Windows: a window's request runs (after an end under way); Connect takes the link;
//   a port's close hands it over (at once where no unit answered); the program's close
//   shuts down; a scan's end or an ignition cycle leaves every unit asleep (AwaitingConnect).
// - Connecting: its own chain's handlers run; a window's request is refused; a second
//   Connect waits until this one has ended; Find ECU waits for its end and says so; its
//   end gives the link back (to AwaitingConnect where no unit woke); the program's close
//   shuts down and ends it once; a lost line ends it.
// - AwaitingConnect: only Connect, a wake-up or an opened port leave it; windows are refused.
// - HandingOver: the end's completion, limit or a lost line gives the link back, each waiter
//   told once; a second settle joins it; windows are refused; the program's close takes it
//   over under its own limit.
// - ShuttingDown: the end completes or its limit passes, then ShutDown; Connect, a stream
//   request and a window's request are refused; a late Connect end is ignored.
// - ShutDown: everything is refused; a settle still pending is told it was cut short.
// Beside the holder, a unit that may wait for a value (kept with the settings) lets no byte
// out until the user's ignition cycle, whoever holds the link.
namespace linkstate {

// What the line does under the holder.
// The idle stream, a chain's exchange or nothing: the receive state says which.
struct AtRest {};
// A stream's stop waits for its answer on a quiet line.
struct Stopping {
    bool argumentEchoes = false; // 0x30 may be taken as an argument and echoed
    ReceiveState answered;       // whose handler gets the stop's answer, where nothing follows
    std::function<void()> then;  // what follows the stop instead
    StreamGrid grid;
    std::int64_t position = 0; // bytes seen since the frame boundary of the grid
    std::uint8_t last = 0;
    bool lastOnGrid = false;
    int retries = 0;
    ElapsedClock clock; // since the last 0x30 went out
};
// An exchange under way completes with its planned arguments, then a stop.
struct Ending {
    std::vector<std::function<void()>> thens; // every waiter's completion, in order
    ReceiveState answered;                    // whose handler gets the stop's answer, where nothing follows
    ElapsedClock sinceLastByte;              // since the last byte the end waits on went out
};
using LineWork = std::variant<AtRest, Stopping, Ending>;

// The end of the exchange under way before the link changes hands; every waiter sees its one
// completion.
struct Settle {
    bool ended = false;              // the end has completed
    bool startedBeforeClose = false; // begun for Connect or a port's close, then taken by the program's close
    std::vector<std::function<void(bool atRest)>> waiters;
};

// Who holds the link, one at a time.
// The windows' chains: the idle stream, or a chain's exchange.
struct Windows {
    LineWork work;
};
// Connect or the unit-id scan: the wake-up, the probe, the identification. Before its wake-up
// every unit may still sleep (Connect pressed after a scan or an ignition cycle).
struct Connecting {
    bool unitsAsleep = false;
    LineWork work;
};
// Every unit sleeps (an ignition cycle, a scan): only Connect brings one back. The line is unused.
struct AwaitingConnect {};
// Connect, a port's close or a scan ends the exchange under way (the settle) to take the link
// over; the link then goes back to whoever held it before.
struct HandingOver {
    enum class Resume { Windows, Connect, ConnectWhileAsleep, AwaitingConnect };
    Settle settle;
    Resume resume = Resume::Windows;
    LineWork work;
};
// The program's close ends the exchange (within its bound) and stops the unit.
struct ShuttingDown {
    std::optional<Settle> settle;
    LineWork work;
};
// The port is closed for good: nothing goes out.
struct ShutDown {};
using Hold = std::variant<Windows, Connecting, AwaitingConnect, HandingOver, ShuttingDown, ShutDown>;

} // namespace linkstate
