/*
 * Settles on one folder at construction and builds each picture's path from it; the temporary
 * folder serves when the variable is unset or empty.
 */
#include "support/PictureFolder.h"

#include <QDir>

PictureFolder::PictureFolder()
{
    const QString chosen = qEnvironmentVariable("TORVANE_TEST_PICTURES");
    folder_ = chosen.isEmpty() ? temp_.path() : chosen;
    // A folder that cannot be made shows later, when save returns false.
    QDir().mkpath(folder_);
}

QString PictureFolder::path(const QString &name) const { return folder_ + QLatin1Char('/') + name + QStringLiteral(".png"); }

bool PictureFolder::save(const QImage &image, const QString &name) const
{
    return !image.isNull() && image.save(path(name));
}

QString PictureFolder::ofProgram()
{
    static const PictureFolder folder;
    return folder.folder_ + QLatin1Char('/');
}
