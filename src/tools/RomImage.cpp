#include "tools/RomImage.h"

#include "platform/WriteFully.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

bool RomImage::open(const QString &path)
{
    if (file_.isOpen())
        file_.close();
    written_ = 0;
    error_.clear();
    // Never the chosen name itself: a partial image there could later pass for a whole one.
    target_ = path;
    earlier_ = QFileInfo::exists(path);
    file_.setFileName(partPath(path));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail();
    return true;
}

bool RomImage::append(const char *data, qint64 size)
{
    if (!file_.isOpen()) {
        error_ = QStringLiteral("file not open");
        return false;
    }
    const qint64 done = files::writeFully(file_, data, size);
    if (done == size) {
        written_ += size;
        return true;
    }
    error_ = file_.errorString();
    // Byte k of the image is the byte at the start address + k: no request is kept in part.
    if (done > 0)
        file_.resize(written_);
    if (file_.isOpen())
        file_.close();
    return false;
}

bool RomImage::close()
{
    const bool ok = closeFile();
    // Nothing read: no file to name as holding the bytes read.
    if (partial() && written_ == 0)
        QFile::remove(file_.fileName());
    return ok;
}

bool RomImage::closeFile()
{
    if (!file_.isOpen())
        return error_.isEmpty();
    const bool flushed = file_.flush();
    const bool ok = flushed && file_.error() == QFileDevice::NoError;
    if (!ok)
        error_ = file_.errorString();
    file_.close();
    return ok;
}

bool RomImage::commit()
{
    if (target_.isEmpty())
        return close();
    // On disk before the rename: a power cut must not leave an empty file under the name.
    if (file_.isOpen() && file_.flush() && ::fsync(file_.handle()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        closeFile();
        return false;
    }
    if (!closeFile())
        return false;
    // One step: the earlier file is either still there whole or replaced whole.
    std::error_code error;
    std::filesystem::rename(file_.fileName().toStdU16String(), target_.toStdU16String(), error);
    if (error) {
        error_ = QString::fromLocal8Bit(error.message());
        return false;
    }
    file_.setFileName(target_);
    target_.clear();
    // The new name itself on disk too (best effort: a folder may refuse to be opened).
    const int folder = ::open(QFile::encodeName(QFileInfo(file_.fileName()).absolutePath()).constData(), O_RDONLY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool RomImage::fail()
{
    error_ = file_.errorString();
    if (file_.isOpen())
        file_.close();
    return false;
}
