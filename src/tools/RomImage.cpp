#include "tools/RomImage.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

bool RomImage::open(const QString &path)
{
    if (file_.isOpen())
        file_.close();
    written_ = 0;
    error_.clear();
    target_.clear();
    QString writeTo = path;
    if (QFileInfo::exists(path)) {
        target_ = path;
        writeTo = partPath(path);
    }
    file_.setFileName(writeTo);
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
    if (file_.write(data, size) != size)
        return fail();
    written_ += size;
    return true;
}

bool RomImage::close()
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
    if (!close())
        return false;
    if (target_.isEmpty())
        return true;
    // One step: the earlier file is either still there whole or replaced whole.
    std::error_code error;
    std::filesystem::rename(file_.fileName().toStdU16String(), target_.toStdU16String(), error);
    if (error) {
        error_ = QString::fromLocal8Bit(error.message());
        return false;
    }
    file_.setFileName(target_);
    target_.clear();
    return true;
}

bool RomImage::fail()
{
    error_ = file_.errorString();
    if (file_.isOpen())
        file_.close();
    return false;
}
