/*
 * Counts the running sessions of the whole program in one variable. running_ makes a session enter
 * and leave that count once per run, however often start() or shutdown() is repeated, and the
 * destructor ends a session still running.
 */
#include "display/DrawingSession.h"

#include <QCoreApplication>

namespace {
int runningSessions = 0;
bool forcedFailure = false;
} // namespace

DrawingSession::~DrawingSession() { shutdown(); }

bool DrawingSession::start()
{
    if (running_)
        return true;
    // Checked by class name: this library links Qt Core only.
    const QCoreApplication *app = QCoreApplication::instance();
    if (forcedFailure || !app || !app->inherits("QGuiApplication"))
        return false;
    running_ = true;
    ++runningSessions;
    return true;
}

void DrawingSession::shutdown()
{
    if (!running_)
        return;
    running_ = false;
    --runningSessions;
}

bool DrawingSession::anyRunning() { return runningSessions > 0; }

void DrawingSession::setStartFails(bool fails) { forcedFailure = fails; }

bool DrawingSession::startFails() { return forcedFailure; }
