#include "logs/OpenFileAsker.h"

namespace logs {
namespace {
std::shared_ptr<OpenFileAsker> g_asker;
}

void installOpenFileAsker(std::shared_ptr<OpenFileAsker> asker) { g_asker = std::move(asker); }
std::shared_ptr<OpenFileAsker> openFileAsker() { return g_asker; }

} // namespace logs
