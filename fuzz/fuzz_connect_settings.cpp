// The settings file as the program reads it at connect time and when its windows open:
// the main window loads it, Connect is pressed for the engine, the HICAS and the air-bag
// unit on a (pseudo-)terminal where no unit answers, and the windows that fill their
// fields from the settings open. The input is the whole INI file; every port it names is
// pointed at the terminal, so no real device is ever opened. Beyond "no crash": after
// every connect that found no unit the Connect buttons are usable again, and a window
// shows what the file holds for it (or nothing), never a text it made up.
#include "FuzzSupport.h"

#include "app/ui/MainButtons.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "driving/ui/SpeedTrialWindow.h"
#include "logs/OpenFileAsker.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "tools/ui/AddressWatchWindow.h"
#include "tools/ui/RomReadWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdlib>
#include <memory>

namespace {

struct Cancel : logs::SaveFileAsker, logs::OpenFileAsker {
    QString ask(const logs::SaveFileQuestion &) override { return {}; }
    QString ask(const logs::OpenFileQuestion &) override { return {}; }
};

std::unique_ptr<fuzz::Pty> g_pty;

// Connect runs on the event loop, one step a timer: it ends by itself (the unit answered, or
// nobody did and the user is told), or it hangs.
void awaitConnectEnd(MainWindow &main)
{
    fuzz::awaitEnd([&] { return !main.link().connectUnderWay(); });
    fuzz::Pty::pump();
}

void connectButtonsBack(MainWindow &main)
{
    for (Button b : {Button::ConnectEngine, Button::ConnectHICAS, Button::ConnectAirBag})
        if (!main.buttonEnabled(b))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(fuzz::argCount(), fuzz::arguments(*argv));
    fuzz::initialise(*argv);
    auto cancel = std::make_shared<Cancel>();
    logs::installSaveFileAsker(cancel);
    logs::installOpenFileAsker(cancel);
    registerFeatureWindows();
    g_pty = std::make_unique<fuzz::Pty>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!g_pty->ready())
        return 0;
    settings::setLocation(QString());
    fuzz::writeFile(QStringLiteral("NTorvane.ini"), fuzz::bytes(data, size));
    settings::setLocation(fuzz::folder());
    resetShared();
    // Every port the file names, and the one it picks, is the terminal.
    for (const QString &key : settings::keys(QStringLiteral("Ports")))
        settings::write(QStringLiteral("Ports"), key, g_pty->path());
    g_pty->nameAsPort(1);
    settings::write(QStringLiteral("Comms"), QStringLiteral("ComPort"), QStringLiteral("1"));
    settings::write(QStringLiteral("WBO2"), QStringLiteral("ComPort"), QStringLiteral("1"));
    settings::write(QStringLiteral("Comms"), QStringLiteral("AutoConnect"), QStringLiteral("0"));

    {
        MainWindow main;
        main.loadSettings(fuzz::folder());
        main.connectEngine();
        awaitConnectEnd(main);
        main.connectHicas();
        awaitConnectEnd(main);
        main.connectAirBag();
        awaitConnectEnd(main);
        connectButtonsBack(main);
        bool closed = false;
        main.link().closePort([&] { closed = true; });
        fuzz::awaitEnd([&] { return closed; });
    }
    g_pty->drain();

    // As stored once the main window has written its defaults.
    const QString romStart = settings::read(QStringLiteral("RomData"), QStringLiteral("StartAddress"));
    RomReadWindow rom(nullptr);
    // The window shows the stored start, or the default where the stored one is no address.
    const QString shown = rom.txtStart()->text();
    if (!shown.isEmpty() && !romStart.startsWith(shown) && shown != QStringLiteral("0000"))
        std::abort();
    AddressWatchWindow watch(nullptr);
    EngineLoggingWindow log(nullptr);
    SpeedTrialWindow trial(nullptr);
    QCoreApplication::processEvents();
    return 0;
}
