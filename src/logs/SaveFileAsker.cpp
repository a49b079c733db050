#include "logs/SaveFileAsker.h"

namespace logs {
namespace {
std::shared_ptr<SaveFileAsker> g_asker;
}

void installSaveFileAsker(std::shared_ptr<SaveFileAsker> asker) { g_asker = std::move(asker); }
std::shared_ptr<SaveFileAsker> saveFileAsker() { return g_asker; }

} // namespace logs
