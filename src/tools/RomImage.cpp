#include "tools/RomImage.h"

bool RomImage::open(const QString &path)
{
    if (file_.isOpen())
        file_.close();
    written_ = 0;
    error_.clear();
    file_.setFileName(path);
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

bool RomImage::fail()
{
    error_ = file_.errorString();
    if (file_.isOpen())
        file_.close();
    return false;
}
