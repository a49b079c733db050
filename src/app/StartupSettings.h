#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

// The start-up pass over the settings store and the preference reading that
// the main window's status bar shows.
namespace startup {

struct SettingDefault {
    const char *section;
    const char *key;
    const char *value;
};

// Every setting the start-up pass writes when missing, in table order (Lang\File aside).
const std::vector<SettingDefault> &settingDefaults();

// Writes the default of every missing or empty setting, switches the debug log
// off again and writes Lang\File when missing. False when the store could not be
// written (the pass stops at that step).
bool writeDefaults(const QString &programFolder);

// The four status-bar panel texts, left to right.
using StatusPanels = std::array<QString, 4>;

// Reads the preferences into the shared variables and fills the panel texts, in
// order; a value that does not convert stops the reading there (false), leaving
// the earlier variables and panels set.
bool readPreferences(StatusPanels &panels);

// True when Comms\AutoConnect is the number 1; no value when it does not convert.
std::optional<bool> autoConnectWanted();

} // namespace startup
