#include "support/SimUnits.h"

#include "platform/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>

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

QString hex(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); }

} // namespace

SimLine SimLine::real()
{
    SimLine line;
    line.staleTail = true;
    line.trickyTail = true;
    line.batchMinMs = 1;
    line.batchMaxMs = 16;
    return line;
}

QStringList SimLine::args() const
{
    QStringList a;
    if (staleTail)
        a << QStringLiteral("--stale");
    if (trickyTail)
        a << QStringLiteral("--tricky-tail");
    if (trickyData)
        a << QStringLiteral("--tricky-data");
    if (batchMaxMs > 0)
        a << QStringLiteral("--batch") << QStringLiteral("%1-%2").arg(batchMinMs).arg(batchMaxMs);
    if (baud > 0)
        a << QStringLiteral("--speed") << QString::number(baud);
    return a;
}

namespace {

QStringList lineFromEnvironment()
{
    return qEnvironmentVariable("TORVANE_SIM_LINE") == QLatin1String("real") ? SimLine::real().args()
                                                                              : QStringList{};
}

} // namespace

SimUnits::SimUnits(const SimLine &line, const QStringList &args, int portNumber)
    : SimUnits(line.args() + args, portNumber)
{
}

SimUnits::SimUnits(const QStringList &args, int portNumber)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies leaves no simulator behind: it quits when its stdin closes.
    process_.start(QStringLiteral(TORVANE_SIMUNITS),
                   QStringList{QStringLiteral("--exit-on-stdin-eof")} + lineFromEnvironment() + args);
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

bool SimUnits::duplicateAnswerTo(quint8 replyTo) { return command(QStringLiteral("duplicate @") + hex(replyTo)); }

bool SimUnits::lateAnswerTo(quint8 replyTo, int delayMs)
{
    return command(QStringLiteral("late-ms %1").arg(delayMs)) && command(QStringLiteral("late @") + hex(replyTo));
}

bool SimUnits::dropAnswerTo(quint8 replyTo) { return command(QStringLiteral("drop @") + hex(replyTo)); }

bool SimUnits::answersNormal()
{
    return command(QStringLiteral("duplicate off")) && command(QStringLiteral("late off"))
           && command(QStringLiteral("drop off"));
}

bool SimUnits::setValues(std::initializer_list<std::pair<quint8, quint8>> values)
{
    QString line = QStringLiteral("value");
    for (const auto &[reg, value] : values)
        line += QLatin1Char(' ') + hex(reg) + QLatin1Char(' ') + hex(value);
    return command(line);
}

bool SimUnits::setLine(const SimLine &line)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    const QString batch = line.batchMaxMs > 0 ? QStringLiteral("%1-%2").arg(line.batchMinMs).arg(line.batchMaxMs)
                                              : QStringLiteral("off");
    return command(QStringLiteral("stale ") + onOff(line.staleTail))
           && command(QStringLiteral("tricky-tail ") + onOff(line.trickyTail))
           && command(QStringLiteral("tricky-data ") + onOff(line.trickyData))
           && command(QStringLiteral("batch ") + batch);
}

QStringList SimUnits::randomMemoryArgs(const QString &file, unsigned seed)
{
    return {QStringLiteral("--random-memory"), QString::number(seed), QStringLiteral("--save-memory"), file};
}

QByteArray SimUnits::image(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SimUnits::received(const QString &trace)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 3 && parts[1] == "RX")
            bytes.append(char(parts[2].toInt(nullptr, 16)));
    }
    return bytes;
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
