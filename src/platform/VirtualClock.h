#pragma once
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A millisecond clock that moves only when told. While one exists (tests, fuzz targets), every
// ClockTimer started and every ElapsedClock runs on it instead of Qt's clocks: a wait of
// seconds takes no time at all, and timers fire in the order they are due, never early or late.
// One at a time, on the thread of the event loop.
class VirtualClock {
public:
    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    // The clock in use, or none (Qt's clocks).
    static VirtualClock *installed();

    qint64 now() const { return now_; }
    // When the first timer is due, if any runs.
    std::optional<qint64> nextDue() const;
    // Moves on by `ms`, firing each timer due on the way at its own time, in the order due (those
    // due together in the order started); `afterEach` runs after each one (the events it posted).
    // False when more than `maxFirings` fired: something restarts itself without time passing.
    bool advance(qint64 ms, const std::function<void()> &afterEach = {}, int maxFirings = 100000);

    // A timer's wake-up at `due`; the id cancels it.
    std::uint64_t schedule(qint64 due, std::function<void()> fire);
    void cancel(std::uint64_t id);

private:
    struct Wake {
        qint64 due;
        std::uint64_t id; // ids grow: among those due together, the order scheduled
        std::function<void()> fire;
    };
    qint64 now_ = 0;
    std::uint64_t nextId_ = 1;
    // In the order due. A handful of timers run at once and they are restarted with every
    // block a fuzz target feeds: a sorted vector costs no allocation for that, a map two.
    std::vector<Wake> due_;
};
