// The replay windows (classic and anti-aliased) and the log analyser opening a log file
// as a user opens one, then showing its first and last records. Beyond "no crash": every
// open ends with the window ready for the next (Browse enabled), a refused log says so
// in one message, and a loaded log holds the records the loader finds in the same file.
#include "FuzzSupport.h"
#include "params/GaugeSelections.h"

#include "params/SharedData.h"
#include "logs/LogFileLoader.h"
#include "logs/OpenFileAsker.h"
#include "logs/ui/ClassicReplayWindow.h"
#include "logs/ui/ModernReplayWindow.h"
#include "logs/ui/LogAnalyserWindow.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <cstdlib>
#include <memory>

namespace {
// The selections the catalogue builds: no main window here.
GaugeSelections sel;
} // namespace

namespace {

struct Answer : logs::OpenFileAsker {
    QString ask(const logs::OpenFileQuestion &) override { return path; }
    QString path;
};

struct Counted : msgbox::Sink {
    msgbox::Answer show(const QString &, const QString &, msgbox::Buttons, msgbox::Icon) override
    {
        ++shown;
        return msgbox::Answer::Ok;
    }
    int shown = 0;
};

std::shared_ptr<Answer> g_answer;
std::shared_ptr<Counted> g_messages;
ClassicReplayWindow *g_classic = nullptr;
ModernReplayWindow *g_modern = nullptr;
LogAnalyserWindow *g_analyser = nullptr;

// The windows read a log on a worker thread: the open ends when the read has been taken in.
// A read that never ends is a hang.
template <typename Window> void awaitLoad(Window &w)
{
    fuzz::awaitEnd([&] { return !w.isLoading(); });
}

void openInReplay(ReplayWindow &w)
{
    const int before = g_messages->shown;
    w.browse();
    awaitLoad(w);
    if (!w.btnBrowse()->isEnabled() || g_messages->shown - before > 2)
        std::abort();
    if (w.btnPlay()->isEnabled()) {
        // A loaded log: no refusal, and its records are the loader's.
        logs::LogFileLoader loader;
        loader.setMaxColumns(w.log().maxColumns());
        if (!loader.load(g_answer->path) || loader.recCount() != w.recCount())
            std::abort();
        w.scrollBar1()->setValue(w.scrollBar1()->maximum());
        w.setDataDisplay();
        w.scrollBar1()->setValue(w.scrollBar1()->minimum());
        w.setDataDisplay();
    } else if (g_messages->shown == before) {
        std::abort(); // refused without a word
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(fuzz::argCount(), fuzz::arguments(*argv));
    fuzz::initialise(*argv);
    g_messages = std::make_shared<Counted>();
    msgbox::install(g_messages);
    g_answer = std::make_shared<Answer>();
    logs::installOpenFileAsker(g_answer);
    buildEngineCatalogue(UserPreferences::defaults(), sel);
    g_classic = new ClassicReplayWindow(nullptr);
    g_modern = qobject_cast<ModernReplayWindow *>(ModernReplayWindow::create(nullptr));
    g_analyser = new LogAnalyserWindow(nullptr);
    g_classic->show();
    if (g_modern)
        g_modern->show();
    g_analyser->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    g_answer->path = fuzz::writeFile(QStringLiteral("window.log"), fuzz::bytes(data, size));
    openInReplay(*g_classic);
    if (g_modern)
        openInReplay(*g_modern);
    const int before = g_messages->shown;
    g_analyser->openLog(g_answer->path);
    awaitLoad(*g_analyser);
    if (!g_analyser->btnBrowse()->isEnabled() || g_messages->shown - before > 2)
        std::abort();
    if (g_analyser->recCount() > 0) {
        g_analyser->stepUp();
        g_analyser->zoomIn();
        g_analyser->stepDown();
        g_analyser->zoomOut();
    }
    QCoreApplication::processEvents();
    return 0;
}
