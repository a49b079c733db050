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
bool g_scheduled = false;
int g_noted = 0;

// A fixed text: the language table has none for it.
constexpr const char *kIntro = "These stored settings could not be read. Their defaults are used until they are saved "
                               "again:";

void tell()
{
    g_scheduled = false;
    if (g_pending.isEmpty())
        return;
    const QString text = QString::fromLatin1(kIntro) + QLatin1Char('\n') + g_pending.join(QLatin1Char('\n'));
    g_pending.clear();
    msgbox::show(text, programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

} // namespace

void note(const QString &section, const QString &key, const QString &text)
{
    ++g_noted;
    const QString line = section + QLatin1Char('\\') + key + QStringLiteral(" = \"") + text + QLatin1Char('"');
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

void tellSoon()
{
    if (g_pending.isEmpty() || g_scheduled)
        return;
    g_scheduled = true;
    QTimer::singleShot(0, [] { tell(); });
}

int notedCount() { return g_noted; }

void forget()
{
    g_told.clear();
    g_pending.clear();
    g_noted = 0;
}

} // namespace unreadable
