#pragma once
#include "common/SettingRules.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <optional>

// Stored settings that could not be read. Each such value is used as its default, for
// that key alone, and the user is told once: one message names every value noted since
// the last message, with the window that sets it, and a value already told is not told
// again in this run. Other start-up troubles (a language file that does not load) go into
// the same message, so that start-up shows one.
namespace unreadable {

void note(const QString &section, const QString &key, const QString &text);

// The stored value of section\key converted by `convert`; one that breaks the key's rule
// (SettingRules.h) or does not convert is noted and `fallback` taken in its place.
template <class T>
T readOr(const QString &section, const QString &key, std::optional<T> (*convert)(const QString &), T fallback)
{
    const QString text = settings::read(section, key);
    if (setting_rules::accepts(section, key, text))
        if (const auto value = convert(text))
            return *value;
    note(section, key, text);
    return fallback;
}

// The stored text of section\key when it passes the rule of its dialog (SettingRules.h);
// otherwise the key's default (SettingDefaults.h, or `fallback` for a key the table does not
// hold), and the stored value is noted. A missing or empty value reads as the default, unnoted:
// start-up writes the default there. The stored text itself is left as it is.
QString checkedText(const QString &section, const QString &key, const QString &fallback = QString());

// Notes every stored value of the sections with rules that breaks its rule: the start-up
// pass, so that one message names them all before any window reads them.
void noteBrokenValues();

// A paragraph for the next message, before the values it names; told once the event loop is
// free (tellSoon), as the values are.
void noteNotice(const QString &paragraph);

// Shows the message for what was noted, once the event loop is free (a rebuild can run
// inside the link's receive event); nothing when nothing new was noted.
void tellSoon();

// How many values were noted in this run, told or not.
int notedCount();

// Forgets what was told (a fresh start, in tests).
void forget();

} // namespace unreadable
