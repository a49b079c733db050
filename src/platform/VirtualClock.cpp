#include "platform/VirtualClock.h"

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
    return due_.begin()->first.first;
}

bool VirtualClock::advance(qint64 ms, const std::function<void()> &afterEach, int maxFirings)
{
    const qint64 until = now_ + std::max<qint64>(ms, 0);
    int fired = 0;
    while (!due_.empty() && due_.begin()->first.first <= until) {
        if (++fired > maxFirings)
            return false;
        auto first = due_.begin();
        now_ = std::max(now_, first->first.first);
        auto fire = std::move(first->second);
        dueOf_.erase(first->first.second);
        due_.erase(first);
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
    due_.emplace(Key{due, id}, std::move(fire));
    dueOf_.emplace(id, due);
    return id;
}

void VirtualClock::cancel(std::uint64_t id)
{
    const auto it = dueOf_.find(id);
    if (it == dueOf_.end())
        return;
    due_.erase(Key{it->second, id});
    dueOf_.erase(it);
}
