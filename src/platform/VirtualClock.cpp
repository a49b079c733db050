/*
 * Keeps the wake-ups sorted by due time and jumps from one to the next. schedule inserts, cancel
 * removes by id, and advance takes from the front, so the order in due_ is the firing order. The
 * clock constructed last is the one installed() returns.
 */
#include "platform/VirtualClock.h"

#include <algorithm>

namespace {
VirtualClock *g_installedClock = nullptr;
} // namespace

VirtualClock::VirtualClock() { g_installedClock = this; }

VirtualClock::~VirtualClock()
{
    if (g_installedClock == this)
        g_installedClock = nullptr;
}

VirtualClock *VirtualClock::installed() { return g_installedClock; }

std::optional<qint64> VirtualClock::nextDue() const
{
    if (due_.empty())
        return std::nullopt;
    return due_.front().due;
}

bool VirtualClock::advance(qint64 ms, const std::function<void()> &afterEach, int maxFirings)
{
    const qint64 until = now_ + std::max<qint64>(ms, 0);
    int fired = 0;
    while (!due_.empty() && due_.front().due <= until) {
        // Over the limit, the wake-up stays queued and now_ stays at the last one fired, short of
        // `until`.
        if (++fired > maxFirings)
            return false;
        now_ = std::max(now_, due_.front().due);
        // Moved out and erased before the call, because the callback may schedule or cancel and so
        // shift the entries of due_.
        auto fire = std::move(due_.front().fire);
        due_.erase(due_.begin());
        fire();
        if (afterEach)
            afterEach();
    }
    now_ = until;
    return true;
}

std::uint64_t VirtualClock::schedule(qint64 due, std::function<void()> fire)
{
    const std::uint64_t id = nextId_++;
    // upper_bound places a new entry behind its equals: with 10, 20, 30 queued, another 20 lands
    // just before the 30.
    const auto at = std::upper_bound(due_.begin(), due_.end(), due, [](qint64 d, const Wake &w) { return d < w.due; });
    due_.insert(at, Wake{due, id, std::move(fire)});
    return id;
}

void VirtualClock::cancel(std::uint64_t id)
{
    const auto it = std::find_if(due_.begin(), due_.end(), [id](const Wake &w) { return w.id == id; });
    if (it != due_.end())
        due_.erase(it);
}
