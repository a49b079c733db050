/*
 * Starts a simulator, learns its device from the READY line and then talks to it in text lines
 * over stdin and stdout. command() and query() each write one request and read on to its closing
 * answer, so that its lines are not mistaken for the next answer. Silence or an exit ends the
 * waiting with false or an empty result.
 */
#include "support/SimProcess.h"

#include "platform/SettingsStore.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>

bool readProcessLine(QProcess &process, QByteArray &line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Waits in slices of 50 ms so that the end of the process is noticed before the timeout.
    // Complete lines are looked for first, so output left by an ended process is still returned.
    while (!process.canReadLine()) {
        if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(50);
    }
    line = process.readLine().trimmed();
    return true;
}

SimProcess::SimProcess(const QString &program, const QStringList &args, const QString &portKey)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, args);
    if (!process_.waitForStarted(testwait::limitMs()))
        return;
    QByteArray line;
    while (readProcessLine(process_, line, testwait::limitMs())) {
        if (line.startsWith("READY ")) {
            device_ = QString::fromLocal8Bit(line.mid(6));
            break;
        }
    }
    if (!portKey.isEmpty() && ready())
        settings::write(QStringLiteral("Ports"), portKey, device_);
}

SimProcess::~SimProcess() { stop(); }

bool SimProcess::command(const QString &line)
{
    process_.write(line.toLocal8Bit() + '\n');
    process_.waitForBytesWritten(1000);
    QByteArray answer;
    while (readProcessLine(process_, answer, testwait::limitMs())) {
        if (answer == "OK")
            return true;
        // A refusal ends the wait at once; other lines are skipped.
        if (answer == "ERR")
            return false;
    }
    return false;
}

QByteArray SimProcess::query(const QByteArray &request, const QByteArray &prefix)
{
    process_.write(request + '\n');
    process_.waitForBytesWritten(1000);
    QByteArray answer;
    QByteArray value;
    while (readProcessLine(process_, answer, testwait::limitMs())) {
        if (answer.startsWith(prefix))
            value = answer.mid(prefix.size());
        else if (answer == "OK")
            break;
    }
    return value;
}

void SimProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // The simulator gets 3 seconds to end by itself before it is killed.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}
