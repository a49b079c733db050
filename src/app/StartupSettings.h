#pragma once
#include "common/SettingDefaults.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

class UserPreferences;

// The start-up pass over the settings store and the preference reading that
// the main window's status bar shows.
namespace startup {

using defaults::SettingDefault;
using defaults::settingDefaults;

// Writes the default of every missing or empty setting, switches the debug log
// off again and writes Lang\File when missing. False when the store could not be
// written: the values are then held for this run only.
bool writeDefaults(const QString &programFolder);

// The four status-bar panel texts, left to right.
using StatusPanels = std::array<QString, 4>;

// Reads the preferences into `prefs` and fills the panel texts. A value
// that does not read takes its default, for that value alone, and is noted to be told
// (UnreadableSettings.h); the others are read as stored. True when every value read.
bool readPreferences(StatusPanels &panels, UserPreferences &prefs);

// True when Comms\AutoConnect is the number 1 (its default, off, when it does not read).
bool autoConnectWanted();

} // namespace startup
