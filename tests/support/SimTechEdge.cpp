/*
 * Runs the simulated controller and exchanges control lines with it. The constructor reads output
 * until READY names the device, then stores that name under the port key. Later requests are
 * written to stdin, and their answers are read line by line through readLine.
 */
#include "support/SimTechEdge.h"

#include "platform/SettingsStore.h"

#include <QElapsedTimer>

SimTechEdge::SimTechEdge(const QStringList &args, const QString &portKey)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TORVANE_SIMTECHEDGE), args);
    if (!process_.waitForStarted(5000))
        return;
    QByteArray line;
    while (readLine(line, 5000)) {
        if (line.startsWith("READY ")) {
            device_ = QString::fromLocal8Bit(line.mid(6));
            break;
        }
    }
    if (!portKey.isEmpty() && ready())
        settings::write(QStringLiteral("Ports"), portKey, device_);
}

SimTechEdge::~SimTechEdge() { stop(); }

bool SimTechEdge::readLine(QByteArray &line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!process_.canReadLine()) {
        // An ended process gives up early instead of using the whole timeout.
        if (timer.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning)
            return false;
        process_.waitForReadyRead(50);
    }
    line = process_.readLine().trimmed();
    return true;
}

bool SimTechEdge::command(const QString &line)
{
    process_.write(line.toLocal8Bit() + '\n');
    process_.waitForBytesWritten(1000);
    QByteArray answer;
    // Lines other than OK are skipped, and each read starts a fresh wait of 3000 ms.
    while (readLine(answer, 3000))
        if (answer == "OK")
            return true;
    return false;
}

QStringList SimTechEdge::commands()
{
    process_.write("commands\n");
    process_.waitForBytesWritten(1000);
    QByteArray answer;
    QStringList seen;
    while (readLine(answer, 3000)) {
        // "COMMANDS A,B" leaves " A,B" after the 8 letters, which becomes A and B. A bare
        // "COMMANDS" gives an empty list, since empty parts are skipped.
        if (answer.startsWith("COMMANDS"))
            seen = QString::fromLatin1(answer.mid(8)).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (answer == "OK")
            break;
    }
    return seen;
}

void SimTechEdge::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}
