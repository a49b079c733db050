#pragma once
#include <QString>
#include <cstdint>

// The program-wide language table: text id -> text, loaded from the language file.
namespace lang {

// The largest language file taken: about a hundred times the English one. A larger
// file, or a device that never ends, is not loaded.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Loads the file named by the setting Lang\File. On any failure returns false and
// the default texts are used, no text of a file loaded before staying; on success the
// table is replaced whole.
bool loadLang();
// Loads the given file (loadLang reads the setting and calls this).
bool loadLangFile(const QString &path);
// Why the last load failed ("there is no such file", "line 7 is not ..."); empty after a success.
QString loadFailure();
// Why `path` would not load, without loading it (the table in use stays); empty when it loads.
QString whyNotLoadable(const QString &path);

// The loaded text of `id`, or `defaultText` when no table is loaded, the id is
// outside the table or its entry is empty. Never fails.
QString getLangStr(int id, const QString &defaultText);

// Forgets the table (tests only).
void unload();

} // namespace lang
