#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

// What the program accepts as each stored value: one rule per key, which the dialog or window
// that edits the value checks what is typed against and the read checks the stored text
// against (a list position that exists, a unit id of two hexadecimal digits, a tyre width of
// three digits, a whole number that is no fraction, ...). A value that breaks its rule could
// not have been saved by the program; it is read as its default instead (UnreadableSettings.h,
// SettingDefaults.h).
namespace setting_rules {

// True when `text` is a value the program takes for section\key, and for a key that has no
// rule (a file path, a port name). The empty text is not judged here: it means "missing".
bool accepts(QStringView section, QStringView key, const QString &text);

// Where the user sets section\key ("Settings > Preferences"); empty for a key that only the
// settings file holds.
QString editedIn(QStringView section, QStringView key);

// A whole number as the program writes one: ASCII digits, a sign before them at most ("-12",
// "+2"); a fraction ("1.5", "0,6"), a point of any kind ("2.0", "1,000"), a space, an
// exponent or a number past 32 bits is none.
std::optional<std::int32_t> wholeNumber(const QString &text);

// A serial port number as the port fields take it: one or two digits.
std::optional<int> portNumber(const QString &text);
bool isPortNumber(const QString &text);
// True when the two port fields name the same port ("01" and "1" do); texts that are not port
// numbers are compared as they stand.
bool samePort(const QString &a, const QString &b);

// A memory address as the address boxes take it and RomData and AdrWatch keep it: exactly four
// upper-case hexadecimal digits (a space, a lower-case digit or another length is none).
std::optional<std::uint16_t> hexAddress(const QString &text);

// The sections that hold values with a rule, for the start-up pass over the store.
const QStringList &sections();

// The speeds the ECU port can be set to, slowest first.
const std::vector<int> &portSpeeds();
// "1200, 2400, ... or 57600", for a message that says which speeds the field takes.
QString portSpeedList();
bool isPortSpeed(const QString &text);

} // namespace setting_rules
