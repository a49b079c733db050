#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// What the program accepts as each stored value: the rule by which the dialog or window that
// edits the value takes it (a list position that exists, a unit id of two hexadecimal digits,
// a tyre width of three digits, ...). A value that breaks its rule could not have been saved
// by the program; it is read as its default instead (UnreadableSettings.h).
namespace setting_rules {

// True when `text` is a value the program takes for section\key, and for a key that has no
// rule (a file path, a port name). The empty text is not judged here: it means "missing".
bool accepts(QStringView section, QStringView key, const QString &text);

// The sections that hold values with a rule, for the start-up pass over the store.
const QStringList &sections();

// The speeds the ECU port can be set to, slowest first.
const std::vector<int> &portSpeeds();
// "1200, 2400, ... or 57600", for a message that says which speeds the field takes.
QString portSpeedList();
bool isPortSpeed(const QString &text);

} // namespace setting_rules
