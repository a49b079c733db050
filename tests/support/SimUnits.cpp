#include "support/SimUnits.h"

#include "platform/SettingsStore.h"

#include <QElapsedTimer>

namespace {

bool readLine(QProcess &process, QByteArray &line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine()) {
        if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(50);
    }
    line = process.readLine().trimmed();
    return true;
}

} // namespace

SimUnits::SimUnits(const QStringList &args, int portNumber)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TORVANE_SIMUNITS), args);
    if (!process_.waitForStarted(5000))
        return;
    QByteArray line;
    while (readLine(process_, line, 5000)) {
        if (line.startsWith("READY ")) {
            device_ = QString::fromLocal8Bit(line.mid(6));
            break;
        }
    }
    if (portNumber > 0 && ready())
        settings::write(QStringLiteral("Ports"), QString::number(portNumber), device_);
}

SimUnits::~SimUnits() { stop(); }

bool SimUnits::command(const QString &line)
{
    process_.write(line.toLocal8Bit() + '\n');
    process_.waitForBytesWritten(1000);
    QByteArray answer;
    while (readLine(process_, answer, 3000))
        if (answer == "OK")
            return true;
    return false;
}

void SimUnits::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}

PortHolder::PortHolder(const QString &device)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TORVANE_BINARY_DIR "/tests/torvane-holdport"), {device});
    QByteArray line;
    holding_ = process_.waitForStarted(5000) && readLine(process_, line, 5000) && line == "HOLDING";
}

PortHolder::~PortHolder()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(2000))
        process_.kill();
}
