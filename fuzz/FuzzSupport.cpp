#include "FuzzSupport.h"

#include "common/SharedData.h"
#include "lang/LangTable.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

namespace fuzz {
namespace {

std::unique_ptr<QTemporaryDir> g_dir;

struct QuietMessages : msgbox::Sink {
    msgbox::Answer show(const QString &, const QString &, msgbox::Buttons buttons, msgbox::Icon) override
    {
        return buttons == msgbox::Buttons::YesNo ? msgbox::Answer::Yes : msgbox::Answer::Ok;
    }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int &argCount()
{
    static int count = 1;
    return count;
}

char **arguments(char **argv)
{
    static char *args[] = {argv[0], nullptr};
    return args;
}

void initialise(char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    if (!QCoreApplication::instance())
        new QCoreApplication(argCount(), arguments(argv));

    // Files are written for every input: in memory where the machine offers it.
    const QString shm = QStringLiteral("/dev/shm");
    if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable())
        g_dir = std::make_unique<QTemporaryDir>(shm + QStringLiteral("/torvane-fuzz-XXXXXX"));
    else
        g_dir = std::make_unique<QTemporaryDir>();
    settings::setLocation(g_dir->path());
    msgbox::install(std::make_shared<QuietMessages>());
    // A wait ends at once: every call of the tick counter moves it on a second.
    tick::setSource([] {
        static std::uint32_t now = 0;
        return now += 1000;
    });
    lang::unload();
    resetShared();
}

QString folder() { return g_dir->path(); }

QString writeFile(const QString &name, const QByteArray &content)
{
    const QString path = g_dir->path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QByteArray Reader::block(std::size_t length)
{
    const std::size_t available = at_ < size_ ? size_ - at_ : 0;
    const std::size_t n = std::min(length, available);
    QByteArray b(reinterpret_cast<const char *>(data_ + at_), qsizetype(n));
    at_ += n;
    return b;
}

} // namespace fuzz
