#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <memory>

namespace settings {
namespace {

QString g_folder;
std::unique_ptr<QSettings> g_store;
bool g_inMemory = false;

QSettings &store()
{
    if (!g_store) {
        if (g_folder.isEmpty())
            g_store = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                  QStringLiteral("NTorvane"), QStringLiteral("NTorvane"));
        else
            g_store = std::make_unique<QSettings>(g_folder + QStringLiteral("/NTorvane.ini"),
                                                  QSettings::IniFormat);
    }
    return *g_store;
}

QString path(const QString &section, const QString &key) { return section + QLatin1Char('/') + key; }

} // namespace

void setLocation(const QString &folder)
{
    g_store.reset();
    g_folder = folder;
    g_inMemory = false;
}

QString location() { return store().fileName(); }

QString read(const QString &section, const QString &key)
{
    const QVariant v = store().value(path(section, key));
    // An unquoted value holding a comma comes back as a list: give the text as stored.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool write(const QString &section, const QString &key, const QString &value)
{
    QSettings &s = store();
    // Qt writes the file from the event loop (and at exit); a save that must know
    // the file was written calls sync(). A store that cannot be written still holds
    // the value for this run.
    s.setValue(path(section, key), value);
    return s.isWritable() && s.status() == QSettings::NoError;
}

bool sync()
{
    QSettings &s = store();
    s.sync();
    return s.status() == QSettings::NoError && s.isWritable();
}

bool exists(const QString &section, const QString &key) { return store().contains(path(section, key)); }

QStringList keys(const QString &section)
{
    QSettings &s = store();
    s.beginGroup(section);
    const QStringList found = s.childKeys();
    s.endGroup();
    return found;
}

void holdInMemory() { g_inMemory = true; }
bool heldInMemory() { return g_inMemory; }

QString unwritableCause()
{
    const QFileInfo file(location());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("the file is read-only");
    if (file.exists() && !file.isFile())
        return QStringLiteral("it is not a regular file");
    // The nearest part of the path that exists: a file there means no folder can be made.
    QString existing = file.absolutePath();
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    if (!QFileInfo(existing).isDir())
        return QStringLiteral("%1 is a file, not a folder").arg(QDir::toNativeSeparators(existing));
    if (existing != file.absolutePath())
        return QStringLiteral("its folder cannot be created in %1").arg(QDir::toNativeSeparators(existing));
    if (!QFileInfo(existing).isWritable())
        return QStringLiteral("its folder is read-only");
    return QStringLiteral("the file could not be written (is the disk full?)");
}

void clearAll()
{
    store().clear();
    store().sync();
}

} // namespace settings
