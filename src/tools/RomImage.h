#pragma once
#include <QFile>
#include <QString>
#include <cstdint>

// The ROM image file: the bytes read, in address order, nothing else. An older file
// at the same path is replaced whole, so no bytes of it survive past the new image.
// Each append reaches the file at once: a read cut short by a crash keeps its bytes.
class RomImage {
public:
    // Creates or empties the file; false (with errorString) when it cannot be written.
    bool open(const QString &path);
    bool isOpen() const { return file_.isOpen(); }
    // Appends bytes at the end of the image; false when they did not all reach the file.
    bool append(const char *data, qint64 size);
    // Flushes and closes; false when the last bytes could not be written.
    bool close();
    qint64 written() const { return written_; }
    QString errorString() const { return error_; }
    QString path() const { return file_.fileName(); }

private:
    bool fail();

    QFile file_;
    qint64 written_ = 0;
    QString error_;
};
