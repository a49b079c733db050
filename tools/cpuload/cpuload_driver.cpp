// Drives the program, headless, into one steady case for the CPU measuring script:
//
//   torvane-cpuload idle|classic|modern|dashboard|logging
//
// It builds the main window as the program does, connects to the engine on the
// configured port (settings folder from TORVANE_SETTINGS_DIR), presses the case's
// function button as a user would, prints "STEADY" once the stream runs, and then
// runs the event loop until a line or the end arrives on stdin.
#include "app/ui/Form2.h"
#include "app/ui/RegisterWindows.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "logs/ui/frmDataLog.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

struct Case {
    const char *name;
    Button button;   // Button::Connect: stay in the idle stream
    const char *window;
    bool modern;
};

constexpr Case kCases[] = {
    {"idle", Button::Connect, "", false},
    {"classic", Button::DataDisplay, "Form1", false},
    {"modern", Button::DataDisplay, "frmDataDisplayModern", true},
    {"dashboard", Button::DashBoard, "frmDashboard", false},
    {"logging", Button::DataLogging, "frmDataLog", false},
};

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        tick::WAITmS(20);
    }
    return true;
}

int fail(const char *what)
{
    std::fprintf(stderr, "torvane-cpuload: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NTorvane"));
    const Case *chosen = nullptr;
    for (const Case &c : kCases)
        if (argc == 2 && qstrcmp(argv[1], c.name) == 0)
            chosen = &c;
    if (!chosen)
        return fail("usage: torvane-cpuload idle|classic|modern|dashboard|logging");
    const QString settingsFolder = qEnvironmentVariable("TORVANE_SETTINGS_DIR");
    if (settingsFolder.isEmpty())
        return fail("TORVANE_SETTINGS_DIR names no settings folder");
    settings::setLocation(settingsFolder);
    settings::write(QStringLiteral("Preferences"), QStringLiteral("GaugeDesign"),
                    chosen->modern ? QStringLiteral("1") : QStringLiteral("0"));
    registerFeatureWindows();

    Form2 window;
    window.Form_Load(QCoreApplication::applicationDirPath());
    window.show();
    window.btnConnect_Click();
    if (!waitUntil([&] { return window.buttonEnabled(Button::DataDisplay) && window.link().ReadMode == ConnectStates::kEngineIdle; }, 20000))
        return fail("the engine was not identified");

    if (chosen->button != Button::Connect) {
        window.controls().button(chosen->button)->click();
        const QString name = QString::fromLatin1(chosen->window);
        if (!waitUntil([&] { return feature::find(name) != nullptr; }, 10000))
            return fail("the function window did not open");
        if (auto *log = qobject_cast<frmDataLog *>(feature::find(name))) {
            log->btnStart_Click();
            if (!log->isLogging())
                return fail("logging did not start");
        }
    }
    tick::WAITmS(2000); // the chain reaches its stream
    std::printf("STEADY %d\n", int(window.link().ReadMode));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        input.setEnabled(false);
        if (chosen->button != Button::Connect)
            if (QWidget *open = feature::find(QString::fromLatin1(chosen->window)))
                open->close();
        window.close();
        app.quit();
    });
    return app.exec();
}
