#pragma once
#include "logs/DataLogFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

// The file side of a logging window: the log folder kept in the settings, the name it
// suggests, and the one log file of a START with its clock and records. The engine and the
// HICAS logger differ only in their columns.
namespace datalog {

class LogSession {
public:
    // Reads the log folder; a missing one is the current folder, stored at once. Returns
    // the name suggested for the first log.
    QString load(const QDateTime &now);
    // The log folder, ending in a separator.
    QString folder() const { return folder_; }

    // The save dialog confirmed `path`: its folder becomes the log folder (stored) and
    // START will replace that file without asking again. Returns its file name.
    QString chosen(const QString &path);

    // The name to log into at START (see startFileName).
    QString startName(const QString &shown, const QDateTime &now);
    QString pathOf(const QString &name) const;
    // An earlier log is replaced only when the user says so, unless the dialog just did.
    bool asksBeforeReplacing(const QString &path) const;
    // Replaces the file with a header of these columns and starts the clock; false
    // (nothing open) when the file could not be made, errorString says why.
    bool start(const QString &path, const QStringList &captions);
    // One record stamped with the time since START; false when it was not written in full.
    bool writeRecord(const QStringList &fields);
    // False when closing lost data.
    bool close() { return file_.close(); }

    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.path(); }
    QString errorString() const { return file_.errorString(); }
    // The last record went out only in part and could not be taken out again.
    bool endsInCutRecord() const { return file_.endsInCutLine(); }
    // Records written to the file of the current (or last) START.
    std::int64_t recordsWritten() const { return file_.records(); }

private:
    QString folder_;
    // The name last suggested; a START with it unchanged suggests afresh.
    QString suggested_;
    // The file the save dialog just confirmed.
    QString confirmedPath_;
    DataLogFile file_;
    ElapsedClock clock_;
};

} // namespace datalog
