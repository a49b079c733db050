/*
 * Appends each received block or request list to a file as one record, a marker letter and 'x'
 * before the raw bytes. The first open() settles the state for the run, and writing depends on the
 * file itself being open.
 */
#include "link/DebugLog.h"

#include "common/ProgramTitle.h"

#include <QDir>
#include <QStandardPaths>

// Unpadded numbers can coincide: 1:11 and 11:01 on one day both end in "111", which open()
// resolves by its suffix.
QString DebugLog::baseName(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("QVXdebug%1%2%3%4%5")
        .arg(d.year()).arg(d.month()).arg(d.day()).arg(t.hour()).arg(t.minute());
}

QString DebugLog::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QLatin1Char('/') + programTitle();
}

bool DebugLog::open(const QString &folder, const QDateTime &when)
{
    if (state_ != State::None)
        return state_ == State::Open;
    // Set before any attempt, so each early return below leaves the log failed.
    state_ = State::Failed;
    if (!QDir().mkpath(folder))
        return false;
    const QString base = QDir(folder).filePath(baseName(when));
    for (int n = 1; n < 1000; ++n) {
        file_.setFileName(n == 1 ? base + QStringLiteral(".log") : QStringLiteral("%1-%2.log").arg(base).arg(n));
        // NewOnly refuses an existing file, so a clash moves on to "-2", up to "-999".
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            state_ = State::Open;
            return true;
        }
        if (!file_.exists())
            return false; // not a name clash: the folder cannot be written
    }
    return false;
}

void DebugLog::close()
{
    if (file_.isOpen())
        file_.close();
}

void DebugLog::write(char marker, const QByteArray &bytes)
{
    if (!file_.isOpen())
        return; // a failed log ignores its records
    QByteArray record;
    record.reserve(bytes.size() + 2);
    record.append(marker).append('x').append(bytes);
    file_.write(record);
    // Flushed per record, so a later crash of the program does not lose it.
    file_.flush();
}

void DebugLog::writeReceived(const QByteArray &block) { write('R', block); }

void DebugLog::writeRequestList(const std::vector<std::uint8_t> &list)
{
    write('S', QByteArray(reinterpret_cast<const char *>(list.data()), qsizetype(list.size())));
}
