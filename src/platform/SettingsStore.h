#pragma once
#include <QString>
#include <QStringList>

// The per-user settings store: texts addressed by section and key under the
// application "NTorvane". A missing key reads as the empty text.
namespace settings {

// Points the store at another folder (tests, the simulator script). Empty = the user's own.
void setLocation(const QString &folder);
QString location();

QString read(const QString &section, const QString &key);
// Writes a value; false when the store cannot be written, the value then held for
// this run only.
bool write(const QString &section, const QString &key, const QString &value);
// Writes every value to the file now; false when that failed.
bool sync();
bool exists(const QString &section, const QString &key);
// The keys stored in a section, in the store's order.
QStringList keys(const QString &section);
// Forgets every value (tests only).
void clearAll();

// A store that cannot be written holds what is saved for this run only: once told, Save
// keeps the values in memory and no longer tries the file. A new location forgets it.
void holdInMemory();
bool heldInMemory();
// Why the store's file cannot be written ("the file is read-only", "... is a file, not a
// folder"), for a message that names the file.
QString unwritableCause();

} // namespace settings
