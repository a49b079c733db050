#pragma once
#include "platform/SettingsStore.h"

#include <QString>
#include <optional>

// Stored settings that could not be read. Each such value is used as its default, for
// that key alone, and the user is told once: one message names every value noted since
// the last message, and a value already told is not told again in this run.
namespace unreadable {

void note(const QString &section, const QString &key, const QString &text);

// The stored value of section\key converted by `convert`; one that does not convert is
// noted and `fallback` taken in its place.
template <class T>
T readOr(const QString &section, const QString &key, std::optional<T> (*convert)(const QString &), T fallback)
{
    const QString text = settings::read(section, key);
    if (const auto value = convert(text))
        return *value;
    note(section, key, text);
    return fallback;
}

// Shows the message for what was noted, once the event loop is free (a rebuild can run
// inside the link's receive event); nothing when nothing new was noted.
void tellSoon();

// How many values were noted in this run, told or not.
int notedCount();

// Forgets what was told (a fresh start, in tests).
void forget();

} // namespace unreadable
