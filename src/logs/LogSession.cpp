/*
 * Carries a logging window from its folder and suggested name to a file being written. load and
 * chosen set the folder, and chosen also remembers the confirmed path that asksBeforeReplacing
 * compares with. start uses up that confirmation, creates the file and starts the clock from which
 * writeRecord stamps each record, so start has to come before writeRecord.
 */
#include "logs/LogSession.h"

#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <QDir>
#include <QFileInfo>

namespace datalog {
namespace {

// Shared by both logging windows.
const QString kSection = QStringLiteral("DataLog");
const QString kPathKey = QStringLiteral("Path");

QString withSeparator(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString LogSession::load(const QDateTime &now)
{
    QString folder = settings::read(kSection, kPathKey);
    if (folder.isEmpty()) {
        folder = withSeparator(QDir::currentPath());
        settings::write(kSection, kPathKey, folder);
    }
    folder_ = folder;
    suggested_ = suggestedName(now) + QStringLiteral(".log");
    return suggested_;
}

QString LogSession::chosen(const QString &path)
{
    const QFileInfo info(path);
    folder_ = withSeparator(info.absolutePath());
    settings::write(kSection, kPathKey, folder_);
    confirmedPath_ = info.absoluteFilePath();
    return info.fileName();
}

QString LogSession::startName(const QString &shown, const QDateTime &now)
{
    return startFileName(shown, suggested_, now);
}

// load takes a stored folder as it stands, so the separator is made sure of here.
QString LogSession::pathOf(const QString &name) const { return withSeparator(folder_) + name; }

bool LogSession::asksBeforeReplacing(const QString &path) const
{
    const QFileInfo info(path);
    return info.exists() && info.absoluteFilePath() != confirmedPath_;
}

bool LogSession::start(const QString &path, const QStringList &captions)
{
    // A confirmation counts for one START, even one that fails; the next asks again if the file
    // exists.
    confirmedPath_.clear();
    if (!file_.create(path, headerLine(captions)))
        return false;
    clock_.start(tick::now());
    return true;
}

bool LogSession::writeRecord(const QStringList &fields)
{
    return file_.writeRecord(recordLine(clock_.elapsed(tick::now()), fields));
}

} // namespace datalog
