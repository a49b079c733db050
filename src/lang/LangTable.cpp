#include "lang/LangTable.h"

#include "platform/Convert.h"
#include "platform/RegularFile.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <optional>
#include <vector>

namespace lang {
namespace {

std::optional<std::vector<QString>> g_table;
QString g_failure;

constexpr int kMaxLines = 32768;

// The file is text in the system's 8-bit code page; files written for other
// systems may be UTF-8. Take UTF-8 when the bytes are valid UTF-8, else Latin-1.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

bool loadLang() { return loadLangFile(settings::read(QStringLiteral("Lang"), QStringLiteral("File"))); }

namespace {

// Why the file was refused, in the program's own words (the table is not loaded then).
bool refuse(const QString &why)
{
    g_failure = why;
    return false;
}

// Reads the file into `table`; false with g_failure set when it cannot be read.
bool readTable(const QString &path, std::vector<QString> &into)
{
    if (path.isEmpty())
        return refuse(QStringLiteral("no language file is set"));
    if (!QFile::exists(path))
        return refuse(QStringLiteral("there is no such file"));
    if (!files::isRegularFile(path))
        return refuse(QStringLiteral("it is not a regular file")); // a FIFO or a device could block the start
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(file.errorString());
        // One byte past the cap tells a file that is too large; a device such as
        // /dev/zero never ends, so it is never read whole.
        bytes = file.read(kMaxFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return refuse(file.errorString());
    }
    if (bytes.isEmpty())
        return refuse(QStringLiteral("the file is empty"));
    if (bytes.size() > kMaxFileBytes)
        return refuse(QStringLiteral("the file is larger than 1 MiB"));

    const QStringList lines = decode(bytes).split(QStringLiteral("\r\n"));
    if (lines.size() > kMaxLines)
        return refuse(QStringLiteral("the file has more than %1 lines").arg(kMaxLines));

    struct Line { int id; QString text; };
    std::vector<Line> parsed;
    parsed.reserve(lines.size());
    int highest = 0;
    int number = 0;
    for (const QString &line : lines) {
        ++number;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Also an empty line. A negative id would leave a half-built table: the file is refused.
        const auto id = colon < 0 ? std::nullopt : convert::toInt16(line.left(colon));
        if (!id || *id < 0)
            return refuse(QStringLiteral("line %1 is not a text id, a colon and a text (lines end in CR LF)").arg(number));
        highest = std::max<int>(highest, *id);
        parsed.push_back({*id, line.mid(colon + 1)});
    }

    std::vector<QString> table(std::size_t(highest) + 1);
    for (const Line &line : parsed)
        table[std::size_t(line.id)] = line.text;
    into = std::move(table);
    g_failure.clear();
    return true;
}

bool replaceTable(const QString &path)
{
    std::vector<QString> table;
    if (!readTable(path, table))
        return false;
    g_table = std::move(table);
    return true;
}

} // namespace

bool loadLangFile(const QString &path)
{
    if (replaceTable(path))
        return true;
    // The user is told the default texts are used: no text of an earlier file stays.
    g_table.reset();
    return false;
}

QString loadFailure() { return g_failure; }

QString whyNotLoadable(const QString &path)
{
    const QString before = g_failure;
    std::vector<QString> table;
    const QString why = readTable(path, table) ? QString() : g_failure;
    g_failure = before; // the table in use and its story stay as they are
    return why;
}

QString getLangStr(int id, const QString &defaultText)
{
    if (!g_table || id < 0 || std::size_t(id) >= g_table->size())
        return defaultText;
    const QString &entry = (*g_table)[std::size_t(id)];
    return entry.isEmpty() ? defaultText : entry;
}

void unload() { g_table.reset(); }

} // namespace lang
