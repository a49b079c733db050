#include "common/UnreadableSettings.h"

#include "common/ProgramTitle.h"
#include "common/SettingDefaults.h"
#include "common/SettingRules.h"
#include "platform/MessageBox.h"

#include <QSet>
#include <QStringList>
#include <QTimer>

namespace unreadable {
namespace {

QSet<QString> g_told;
QStringList g_pending;
QStringList g_notices;
bool g_scheduled = false;
int g_noted = 0;

// A fixed text: the language table has none for it.
constexpr const char *kIntro = "These stored settings could not be read. Their defaults are used until they are saved "
                               "again:";
constexpr const char *kWhatToDo = "Open the window named after each value and save it there (or correct the value "
                                  "in the settings file) to store a value the program takes.";

void tell()
{
    g_scheduled = false;
    if (g_pending.isEmpty() && g_notices.isEmpty())
        return;
    QStringList parts = g_notices;
    if (!g_pending.isEmpty())
        parts << QString::fromLatin1(kIntro) + QLatin1Char('\n') + g_pending.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\n") + QString::fromLatin1(kWhatToDo);
    g_pending.clear();
    g_notices.clear();
    msgbox::show(parts.join(QStringLiteral("\n\n")), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

// "Section\Key = "text"", and where the user sets it. A line end or a tab in the value is
// written as \n, \r or \t: it is what makes the value unreadable, and the user must see it.
QString lineFor(const QString &section, const QString &key, const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    QString line = section + QLatin1Char('\\') + key + QStringLiteral(" = \"") + shown + QLatin1Char('"');
    const QString where = setting_rules::editedIn(section, key);
    return where.isEmpty() ? line : line + QStringLiteral(" (") + where + QLatin1Char(')');
}

} // namespace

void note(const QString &section, const QString &key, const QString &text)
{
    ++g_noted;
    const QString line = lineFor(section, key, text);
    if (g_told.contains(line))
        return;
    g_told.insert(line);
    g_pending << line;
}

QString checkedText(const QString &section, const QString &key, const QString &fallback)
{
    const QString text = settings::read(section, key);
    if (!text.isEmpty() && setting_rules::accepts(section, key, text))
        return text;
    if (!text.isEmpty()) {
        note(section, key, text);
        tellSoon();
    }
    const QString builtIn = defaults::defaultText(section, key);
    return builtIn.isEmpty() ? fallback : builtIn;
}

void noteBrokenValues()
{
    for (const QString &section : setting_rules::sections())
        for (const QString &key : settings::keys(section)) {
            const QString text = settings::read(section, key);
            if (!text.isEmpty() && !setting_rules::accepts(section, key, text))
                note(section, key, text);
        }
    tellSoon();
}

void noteNotice(const QString &paragraph)
{
    if (!g_notices.contains(paragraph))
        g_notices << paragraph;
}

void tellSoon()
{
    if ((g_pending.isEmpty() && g_notices.isEmpty()) || g_scheduled)
        return;
    g_scheduled = true;
    QTimer::singleShot(0, [] { tell(); });
}

int notedCount() { return g_noted; }

void forget()
{
    g_told.clear();
    g_pending.clear();
    g_notices.clear();
    g_noted = 0;
}

} // namespace unreadable
