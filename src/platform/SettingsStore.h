#pragma once
#include <QString>

// The per-user settings store: texts addressed by section and key under the
// application "NTorvane". A missing key reads as the empty text.
namespace settings {

// Points the store at another folder (tests, the simulator script). Empty = the user's own.
void setLocation(const QString &folder);
QString location();

QString read(const QString &section, const QString &key);
// Writes and flushes; false when the store could not be written.
bool write(const QString &section, const QString &key, const QString &value);
bool exists(const QString &section, const QString &key);
// Forgets every value (tests only).
void clearAll();

} // namespace settings
