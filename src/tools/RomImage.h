#pragma once
#include <QFile>
#include <QString>
#include <cstdint>

// The ROM image file: the bytes read, in address order, nothing else. Each append
// reaches the file at once: a read cut short by a crash keeps its bytes.
//
// Only a whole image takes the chosen name: until the read is committed its bytes go to a
// file beside it (the path with ".part" added), which is written to disk and then takes the
// name in one step, replacing an earlier file there. A read that is stopped or fails leaves
// no file under the chosen name but the earlier one, and its own bytes in the ".part" file.
class RomImage {
public:
    // Creates or empties the file the bytes go to; false (with errorString) when it
    // cannot be written.
    bool open(const QString &path);
    bool isOpen() const { return file_.isOpen(); }
    // Appends bytes at the end of the image; false when they did not all reach the file,
    // which then ends after the bytes appended before (none of these in part).
    bool append(const char *data, qint64 size);
    // Flushes and closes; false when the last bytes could not be written. The bytes
    // stay where they were written; a file apart that holds none is removed.
    bool close();
    // Closes, writes the whole image to disk and gives it the chosen name; false (with
    // errorString) when that failed, an earlier file then as it was.
    bool commit();
    qint64 written() const { return written_; }
    QString errorString() const { return error_; }
    // Where the bytes are: the file beside the chosen path until committed, then the path.
    QString path() const { return file_.fileName(); }
    // True while the bytes are kept apart from the chosen name (not committed).
    bool partial() const { return !target_.isEmpty(); }
    // Bytes read are kept in the file apart (see path).
    bool partKept() const { return partial() && written_ > 0; }
    // A file was under the chosen name when the read began (it stays until the commit).
    bool earlierFileKept() const { return earlier_; }

    static QString partPath(const QString &path) { return path + QStringLiteral(".part"); }

private:
    bool closeFile();
    bool fail();

    QFile file_;
    QString target_;
    bool earlier_ = false;
    qint64 written_ = 0;
    QString error_;
};
