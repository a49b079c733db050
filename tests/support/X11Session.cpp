/*
 * Runs xdotool as a child process to type keys and to ask the X server which window has the focus,
 * and checks that answer against Qt's own active window. X11MainWindow lets TestEnv set up a
 * temporary settings store first, then writes its port settings there, and only then builds and
 * loads the main window.
 */
#include "support/X11Session.h"
#include "support/WaitFor.h"

#include "app/ui/MainWindow.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>

namespace x11 {

bool ready()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) == 0;
}

bool pressKey(const QString &key)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
}

WId keyboardWindow()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!xdotool.waitForFinished(testwait::limitMs()) || xdotool.exitCode() != 0)
        return 0;
    return WId(xdotool.readAllStandardOutput().trimmed().toULongLong());
}

bool hasKeyboard(const QWidget *w)
{
    // The null test must come first, and xdotool is started only once Qt already has `w` active.
    return w && QApplication::activeWindow() == w && keyboardWindow() == w->winId();
}

} // namespace x11

X11MainWindow::X11MainWindow()
{
    settings::write("Comms", "ComPortAuto", "0");
    settings::write("Comms", "ComPort", "99"); // no device: nothing answers, every window opens alone
    settings::write("Ports", "99", env_.folder() + "/no-such-device");
    main_ = std::make_unique<MainWindow>();
    main_->loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
}

// Defined here because the header only forward-declares MainWindow, and unique_ptr needs the full
// type to delete it.
X11MainWindow::~X11MainWindow() { main_.reset(); }
