/*
 * Serves a millisecond count from a replaceable source, or else from a timer started on first use.
 */
#include "platform/Tick.h"

#include <QElapsedTimer>

namespace tick {
namespace {

std::function<std::uint32_t()> g_source;

const QElapsedTimer &clock()
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer;
}

// The cast keeps the low 32 bits, so 4294967295 is followed by 0.
std::uint32_t realTick() { return static_cast<std::uint32_t>(clock().elapsed()); }

} // namespace

std::uint32_t now() { return g_source ? g_source() : realTick(); }

void setSource(std::function<std::uint32_t()> source) { g_source = std::move(source); }

bool sourceReplaced() { return bool(g_source); }

} // namespace tick
