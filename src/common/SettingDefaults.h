#pragma once
#include <QString>
#include <vector>

// The built-in value of every setting the start-up pass writes when it is missing. A stored
// value that cannot be read falls back to the same text.
namespace defaults {

struct SettingDefault {
    const char *section;
    const char *key;
    const char *value;
};

// In table order (Lang\File aside, as it depends on the program's folder).
const std::vector<SettingDefault> &settingDefaults();

// The default of one setting; empty for a key the table does not hold.
QString defaultText(QStringView section, QStringView key);

} // namespace defaults
