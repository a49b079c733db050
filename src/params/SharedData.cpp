/*
 * Holds the program's single shared data object; resetting also forgets noted unreadable settings.
 */
#include "params/SharedData.h"

#include "common/UnreadableSettings.h"

namespace {
SharedData g_shared;
}

SharedData &shared() { return g_shared; }

void resetShared()
{
    g_shared = SharedData{};
    unreadable::forget();
}
