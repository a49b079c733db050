/*
 * Keeps one process-wide asker, null until the first install; each later install replaces it.
 */
#include "logs/SaveFileAsker.h"

namespace logs {
namespace {
std::shared_ptr<SaveFileAsker> g_saveAsker;
}

void installSaveFileAsker(std::shared_ptr<SaveFileAsker> asker) { g_saveAsker = std::move(asker); }
std::shared_ptr<SaveFileAsker> saveFileAsker() { return g_saveAsker; }

} // namespace logs
