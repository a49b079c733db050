#pragma once
#include <QFile>
#include <QString>
#include <cstdint>

// The ROM image file: the bytes read, in address order, nothing else. Each append
// reaches the file at once: a read cut short by a crash keeps its bytes.
//
// An earlier file at the path is replaced only by a whole image: until the read is
// committed its bytes go to a file beside it (the path with ".part" added), which
// then takes the earlier file's place. A read that is stopped or fails leaves the
// earlier file as it was and its own bytes in the file beside it.
class RomImage {
public:
    // Creates or empties the file the bytes go to; false (with errorString) when it
    // cannot be written.
    bool open(const QString &path);
    bool isOpen() const { return file_.isOpen(); }
    // Appends bytes at the end of the image; false when they did not all reach the file.
    bool append(const char *data, qint64 size);
    // Flushes and closes; false when the last bytes could not be written. The bytes
    // stay where they were written.
    bool close();
    // Closes, and puts a whole image in the earlier file's place; false (with
    // errorString) when that failed, the earlier file then as it was.
    bool commit();
    qint64 written() const { return written_; }
    QString errorString() const { return error_; }
    // Where the bytes are: the path asked for, or the file beside it until committed.
    QString path() const { return file_.fileName(); }
    // True while the bytes are kept apart from an earlier file.
    bool besideEarlierFile() const { return !target_.isEmpty(); }

    static QString partPath(const QString &path) { return path + QStringLiteral(".part"); }

private:
    bool fail();

    QFile file_;
    QString target_;
    qint64 written_ = 0;
    QString error_;
};
