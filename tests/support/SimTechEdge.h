#pragma once
#include "support/SimProcess.h"

// The simulated TechEdge wide-band controller as a separate process on a pseudo-terminal.
class SimTechEdge : public SimProcess {
public:
    explicit SimTechEdge(const QStringList &args = {}, const QString &portKey = QStringLiteral("2"))
        : SimProcess(QStringLiteral(TORVANE_SIMTECHEDGE), args, portKey)
    {
    }
    // The commands the controller has received, in order.
    QStringList commands()
    {
        return QString::fromLatin1(query("commands", "COMMANDS")).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
};
