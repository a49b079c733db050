#pragma once
#include "support/SimProcess.h"

// The simulated Innovate wide-band controller as a separate process on a pseudo-terminal.
class SimInnovate : public SimProcess {
public:
    explicit SimInnovate(const QStringList &args = {}, const QString &portKey = QStringLiteral("9"))
        : SimProcess(QStringLiteral(TORVANE_SIMINNOVATE), args, portKey)
    {
    }
    // The bytes the controller has received from the program (-1: no answer).
    long received()
    {
        const QByteArray count = query("received", "RECEIVED ");
        return count.isEmpty() ? -1 : count.toLong();
    }
};
