#pragma once
#include "link/MainView.h"

#include <QString>
#include <QStringList>

// A window whose work rides on the link (a log, a memory read). When the line to
// the units is lost it ends that work, keeping everything it has, and returns one
// line for the user about what it kept, or nothing when it had nothing running.
class LinkLossAware {
public:
    virtual ~LinkLossAware() = default;
    virtual QString linkLost() = 0;
};

namespace linkloss {

// Every unit function off, since nothing can reach a unit; the Connect buttons on,
// since Connect is the way back.
void disableUnitFunctions(MainView &view);
// The one message: the port by number and device, what to do, then the windows' notes.
QString message(int portNumber, const QString &device, const QStringList &notes);

} // namespace linkloss
