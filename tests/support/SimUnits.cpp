/*
 * Turns a test's wishes into simulator options and control lines, and reads back what the units
 * did from their trace file. A SimLine can be applied at start through args() or to a running
 * simulator through setLine(). The trace readers need just the file: a count taken with
 * traceLines() before a step serves as the fromLine that limits a later reading to what that step
 * added.
 */
#include "support/SimUnits.h"

#include "support/WaitFor.h"

#include <QFile>

namespace {

// Always two lower-case digits: 0x0A gives "0a".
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
    // The maximum alone decides whether bytes are batched; real() yields "--batch 1-16".
    if (batchMaxMs > 0)
        a << QStringLiteral("--batch") << QStringLiteral("%1-%2").arg(batchMinMs).arg(batchMaxMs);
    if (baud > 0)
        a << QStringLiteral("--speed") << QString::number(baud);
    return a;
}

namespace {

QStringList lineFromEnvironment()
{
    // The comparison is exact: another value, or none, adds no options.
    return qEnvironmentVariable("TORVANE_SIM_LINE") == QLatin1String("real") ? SimLine::real().args()
                                                                              : QStringList{};
}

} // namespace

// The line's options come after those from the environment and before the test's own.
SimUnits::SimUnits(const SimLine &line, const QStringList &args, int portNumber)
    : SimUnits(line.args() + args, portNumber)
{
}

// A test that dies leaves no simulator behind: it quits when its stdin closes.
SimUnits::SimUnits(const QStringList &args, int portNumber)
    : SimProcess(QStringLiteral(TORVANE_SIMUNITS),
                 QStringList{QStringLiteral("--exit-on-stdin-eof")} + lineFromEnvironment() + args,
                 portNumber > 0 ? QString::number(portNumber) : QString())
{
}

bool SimUnits::duplicateAnswerTo(quint8 replyTo, int gapMs)
{
    // The gap is set before the fault is switched on, so the first duplicated answer already has
    // it. If the gap is refused, the fault is not requested.
    return command(QStringLiteral("duplicate-gap-ms %1").arg(gapMs)) && command(QStringLiteral("duplicate @") + hex(replyTo));
}

bool SimUnits::lateAnswerTo(quint8 replyTo, int delayMs)
{
    return command(QStringLiteral("late-ms %1").arg(delayMs)) && command(QStringLiteral("late @") + hex(replyTo));
}

bool SimUnits::dropAnswerTo(quint8 replyTo) { return command(QStringLiteral("drop @") + hex(replyTo)); }

bool SimUnits::answersNormal()
{
    // The chain stops at the first command that fails, so after false the later faults may still
    // be on.
    return command(QStringLiteral("duplicate off")) && command(QStringLiteral("late off"))
           && command(QStringLiteral("drop off")) && command(QStringLiteral("repeat off"))
           && command(QStringLiteral("other off"));
}

bool SimUnits::setValues(std::initializer_list<std::pair<quint8, quint8>> values)
{
    // The pairs {0x01, 0x80} and {0x1F, 0x05} become "value 01 80 1f 05".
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
    // The speed is not among these commands; only args() passes it, at start.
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
    // A file that will not open gives the same empty result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

QList<QByteArray> traceFileLines(const QString &trace)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    // "A\nB\n" splits into A, B and an empty piece, which is dropped to give 2 lines. A last line
    // without its line end still counts.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The bytes of one kind of trace line ("RX", "TS") from line `fromLine` on, in order.
QByteArray tracedBytes(const QString &trace, const QByteArray &kind, int fromLine)
{
    QByteArray bytes;
    const QList<QByteArray> lines = traceFileLines(trace);
    // Lines count from 0, so a mark of 12 skips the 12 lines already there. A negative mark reads
    // from the start, and one past the end gives nothing.
    for (qsizetype k = std::max(0, fromLine); k < lines.size(); ++k) {
        const QList<QByteArray> parts = lines[k].simplified().split(' ');
        // Exactly three fields are required, with the kind second and a hexadecimal byte third, so
        // lines with a longer note are passed over.
        if (parts.size() == 3 && parts[1] == kind)
            bytes.append(char(parts[2].toInt(nullptr, 16)));
    }
    return bytes;
}

} // namespace

QByteArray SimUnits::received(const QString &trace) { return tracedBytes(trace, "RX", 0); }

int SimUnits::traceLines(const QString &trace) { return int(traceFileLines(trace).size()); }

QByteArray SimUnits::streamed(const QString &trace, int fromLine) { return tracedBytes(trace, "TS", fromLine); }

QStringList SimUnits::testsRun(const QString &trace, int fromLine)
{
    static const QByteArray kRuns = " runs with value ";
    QStringList runs;
    // Starts true because no test is open yet; it turns false only after a run is added, so
    // runs.last() is never used on an empty list.
    bool stopped = true;
    const QList<QByteArray> lines = traceFileLines(trace);
    for (qsizetype i = std::max(0, fromLine); i < lines.size(); ++i) {
        const QByteArray line = lines[i].simplified();
        // A received 0x30 closes the latest test; several in a row change nothing more.
        if (line.endsWith(" RX 30"))
            stopped = true;
        const qsizetype runAt = line.indexOf(kRuns);
        const qsizetype noteAt = line.indexOf(" -- ");
        if (runAt < 0 || noteAt < 0)
            continue;
        // A new test starting while the previous one is open marks that previous one before its
        // own entry is added.
        if (!stopped)
            runs.last() += QStringLiteral(" never stopped");
        // In "5 -- test 81 runs with value 02", noteAt is 1 and runAt is 12, so 7 characters from
        // position 5 give "test 81", and the entry becomes "test 81 02".
        const QByteArray test = line.mid(noteAt + 4, runAt - noteAt - 4);
        runs << QString::fromLatin1(test + ' ' + line.mid(runAt + kRuns.size()));
        stopped = false;
    }
    // The last test has no successor to reveal that it was left running, so it is checked here.
    if (!stopped)
        runs.last() += QStringLiteral(" never stopped");
    return runs;
}

QStringList SimUnits::actions(const QString &trace, int fromLine, bool registers)
{
    static const QByteArray kRuns = " runs with value ";
    QStringList done;
    const QList<QByteArray> lines = traceFileLines(trace);
    for (qsizetype i = std::max(0, fromLine); i < lines.size(); ++i) {
        const QByteArray line = lines[i].simplified();
        const qsizetype noteAt = line.indexOf(" -- ");
        if (noteAt < 0)
            continue;
        const QByteArray note = line.mid(noteAt + 4);
        // runAt counts within the note here, not within the whole line. Notes of other kinds are
        // kept word for word, and register reads only on request.
        if (const qsizetype runAt = note.indexOf(kRuns); runAt >= 0)
            done << QString::fromLatin1(note.left(runAt) + ' ' + note.mid(runAt + kRuns.size()));
        else if (note.startsWith("codes cleared: ") || note.startsWith("memory read ")
                 || (registers && note.startsWith("register read ")))
            done << QString::fromLatin1(note);
    }
    return done;
}

PortHolder::PortHolder(const QString &device)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TORVANE_BINARY_DIR "/tests/torvane-holdport"), {device});
    QByteArray line;
    // The line is read only if the process started, and holding_ turns true only when its first
    // line is exactly "HOLDING".
    holding_ = process_.waitForStarted(testwait::limitMs()) && readProcessLine(process_, line, testwait::limitMs()) && line == "HOLDING";
}

PortHolder::~PortHolder()
{
    // Its stdin is closed first, and it has 2 seconds to end before it is killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(2000))
        process_.kill();
}
