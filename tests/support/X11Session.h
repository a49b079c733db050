#pragma once
#include "support/TestEnv.h"

#include <QString>
#include <QWidget>
#include <memory>

class MainWindow;

// Typing on a real X server (tests/support/x11-run.sh starts one): xdotool's keys go to
// whatever window has the server's input focus, as a typed key does.
namespace x11 {

// The X server and xdotool are there; a test says so rather than passing without them.
bool ready();
// Presses and releases `key` (an xdotool key name).
bool pressKey(const QString &key);
// The window that has the server's keyboard focus (0: none).
WId keyboardWindow();
// The next key typed reaches `w`: the server gives it the keyboard and Qt has it as the
// active window. Qt learns of a change of focus some time after the server makes it, and a
// window manager may move the focus once more after Qt has been told: a key typed before
// both agree goes elsewhere.
bool hasKeyboard(const QWidget *w);

} // namespace x11

// A main window after start-up on a real X server, for one test function: its port names no
// device, so nothing answers and every window opens alone.
class X11MainWindow {
public:
    X11MainWindow();
    ~X11MainWindow();
    MainWindow *window() const { return main_.get(); }
    TestEnv &env() { return env_; }

private:
    TestEnv env_;
    std::unique_ptr<MainWindow> main_;
};
