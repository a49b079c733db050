/*
 * Keeps one process-wide asker, null until the first install; each later install replaces it.
 */
#include "logs/OpenFileAsker.h"

namespace logs {
namespace {
std::shared_ptr<OpenFileAsker> g_openAsker;
}

void installOpenFileAsker(std::shared_ptr<OpenFileAsker> asker) { g_openAsker = std::move(asker); }
std::shared_ptr<OpenFileAsker> openFileAsker() { return g_openAsker; }

} // namespace logs
