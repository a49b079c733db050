#pragma once
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>

// Where a test saves a picture for a look by eye: the folder that TORVANE_TEST_PICTURES names,
// else a temporary folder of the test's own, removed when the test ends. Never a fixed path that
// another run or another user may hold.
class PictureFolder {
public:
    PictureFolder();
    // Saves `name`.png; true when it was written.
    bool save(const QImage &image, const QString &name) const;
    bool save(const QPixmap &pixmap, const QString &name) const { return save(pixmap.toImage(), name); }
    QString path(const QString &name) const;
    // One folder for the whole test program, ending in "/", that lasts as long as the program.
    static QString ofProgram();

private:
    QTemporaryDir temp_;
    QString folder_;
};
