#include "app/ui/MainWindow.h"
#include "app/ui/RegisterWindows.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "display/FrameDecoding.h"
#include "display/LiveDataStates.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/EngineLoggingWindow.h"
#include "platform/SettingsStore.h"
#include "support/FixedSaveAnswer.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <map>

// Minutes of logging on a noisy line: stale tails, adapter batching and garbage
// between frames, with register values that put 0xFF followed by the frame's
// count inside the data. Every record must be one of the frames the unit sent;
// a record missing is acceptable, a record built from the wrong bytes is not.
// Each line (seed, the simulated line's disturbances) runs in a process of its own, all at once.
namespace {

const char *const kRunVariable = "TORVANE_NOISY_RUN";
// Two minutes by default; TORVANE_NOISY_SECONDS sets another length for a run by hand.
int loggingSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("TORVANE_NOISY_SECONDS");
    return seconds > 0 ? seconds : 120;
}
constexpr int kValueSets = 3;

// The log window's record fields for the values decoded last.
struct RecordOf : EngineLoggingWindow {
    static QStringList fields(EngineLoggingWindow &w) { return (w.*(&RecordOf::recordFields))(); }
};

// The value of each requested register in set `k`: 0xFF and the count stand at
// the start, in the middle or at the end of the frame, the rest vary by set.
std::map<std::uint8_t, std::uint8_t> valueSet(int k, const std::vector<std::uint8_t> &regs, int count)
{
    std::map<std::uint8_t, std::uint8_t> values;
    for (std::size_t i = 0; i < regs.size(); ++i)
        values.emplace(regs[i], std::uint8_t(0x21 + 0x13 * k + 3 * int(i)));
    const std::size_t at = k == 0 ? 0 : k == 1 ? regs.size() / 2 : regs.size() - 2;
    values[regs[at]] = 0xFF;
    if (regs[at + 1] != regs[at])
        values[regs[at + 1]] = std::uint8_t(count);
    return values;
}

QByteArray frameOf(const std::map<std::uint8_t, std::uint8_t> &values, const std::vector<std::uint8_t> &regs)
{
    QByteArray frame;
    frame.append(char(0xFF)).append(char(regs.size()));
    for (std::uint8_t r : regs)
        frame.append(char(values.at(r)));
    return frame;
}

QString command(const std::map<std::uint8_t, std::uint8_t> &values)
{
    QString line = QStringLiteral("value");
    for (auto [r, v] : values)
        line += QStringLiteral(" %1 %2").arg(r, 2, 16, QLatin1Char('0')).arg(v, 2, 16, QLatin1Char('0'));
    return line;
}

} // namespace

class NoisyLineLogTest : public QObject {
    Q_OBJECT
private slots:
    void everyRecordIsAFrameSent();
    void oneLine();
};

// Lines at once: 1 % and 5 % of the frame gaps carry garbage, two seeds each; one data byte
// lost from 0.3 % of the frames (an overrun); FF and the count before 2 % of the frames; and
// all of these together. Each line is the simulated units' options after the seed.
void NoisyLineLogTest::everyRecordIsAFrameSent()
{
    if (qEnvironmentVariableIsSet(kRunVariable))
        QSKIP("one line of the parent's run");
    const QStringList lines{"11 --gap-garbage 1",
                            "23 --gap-garbage 1",
                            "37 --gap-garbage 5",
                            "41 --gap-garbage 5",
                            "53 --frame-lose 0.3",
                            "59 --frame-fake-header 2",
                            "61 --frame-lose 0.3 --frame-fake-header 2 --gap-garbage 1"};
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString &line : lines) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kRunVariable, line);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("oneLine")});
        QVERIFY(p->waitForStarted());
        runs.push_back(std::move(p));
    }
    for (auto &p : runs)
        p->waitForFinished(-1);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        QProcess &p = *runs[k];
        const QByteArray out = p.readAll();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QStringLiteral("seed %1:\n").arg(lines[int(k)]) + QString::fromLocal8Bit(out.right(6000))));
        for (const QString &line : QString::fromLocal8Bit(out).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral(" records, ")))
                qInfo().noquote() << line;
    }
}

void NoisyLineLogTest::oneLine()
{
    const QStringList run = qEnvironmentVariable(kRunVariable).split(QLatin1Char(' '));
    if (run.size() < 3)
        QSKIP("run by everyRecordIsAFrameSent");
    TestEnv env;
    SimUnits sim(SimLine::real(),
                 QStringList{"--ecu-part", "3F010", "--registers", "00-3A", "--gap-seed", run[0], "--seed", run[0]}
                     + run.mid(1));
    QVERIFY(sim.ready());
    const QString path = env.folder() + "/noisy.log";
    logs::installSaveFileAsker(std::make_shared<FixedSaveAnswer>(path));
    settings::write("Comms", "ComPortAuto", "0");
    registerFeatureWindows();
    MainWindow window;
    window.loadSettings(QStringLiteral(TORVANE_BINARY_DIR));
    window.show();
    window.connectEngine();
    QVERIFY(waitFor([&] { return window.ecuNo() == "3F010"; }, 8000));
    window.controls().button(Button::DataLogging)->click();
    QVERIFY(waitFor([&] { return window.link().state() == LiveDataStates::kLogging; }, 8000));
    auto *log = qobject_cast<EngineLoggingWindow *>(feature::find("EngineLoggingWindow"));
    QVERIFY(log);
    const std::vector<std::uint8_t> regs = shared().requestList();
    const int count = shared().frameLength();
    QCOMPARE(int(regs.size()), count);
    QVERIFY(count >= 4);

    // The records each value set makes, as the program's own decoder reads the
    // frame and the log window lays out its fields (known once logging runs).
    QSet<QString> expected;
    auto expect = [&](int k) {
        QVERIFY(decoding::getFullData(frameOf(valueSet(k, regs, count), regs)));
        expected.insert(RecordOf::fields(*log).join(QStringLiteral(", ")));
    };
    // The frame faults of this line ("--frame-lose 0.3" and the like), as simulator commands.
    QStringList frameFaults;
    for (qsizetype i = 1; i + 1 < run.size(); ++i)
        if (run[i].startsWith(QStringLiteral("--frame-")))
            frameFaults << run[i].mid(2) + QLatin1Char(' ') + run[i + 1];
    // New values come with no frame fault at the same moment: where a stray FF and the count
    // stand before the first frames of new data that end in FF and the count, nothing on the
    // line tells garbage from data that start with them, so the faults rest for a few frames.
    auto useSet = [&](int k) {
        for (const QString &fault : frameFaults)
            QVERIFY(sim.command(fault.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" 0")));
        QVERIFY(sim.command(command(valueSet(k, regs, count))));
        expect(k);
        const auto written = log->recordsWritten();
        QVERIFY(waitFor([&] { return log->recordsWritten() >= written + 5; }));
        for (const QString &fault : frameFaults)
            QVERIFY(sim.command(fault));
    };
    QVERIFY(sim.command(command(valueSet(0, regs, count))));
    log->btnBrowse()->click();
    log->btnStart()->click();
    QVERIFY(log->isLogging());
    expect(0);
    QElapsedTimer clock;
    clock.start();
    for (int k = 1; k < kValueSets; ++k) {
        // Logging for its full time is the point here, not a wait for luck.
        while (clock.elapsed() < qint64(k) * loggingSeconds() * 1000 / kValueSets)
            QTest::qWait(200);
        useSet(k);
    }
    while (clock.elapsed() < loggingSeconds() * 1000)
        QTest::qWait(200);
    log->btnStop()->click();
    QVERIFY(!log->isLogging());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QStringList wrong;
    int records = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = QString::fromLatin1(lines[i]);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        ++records;
        const QString fields = line.section(QStringLiteral(", "), 1);
        if (!expected.contains(fields))
            wrong << line;
    }
    qInfo().noquote() << QStringLiteral("seed %1: %2 records, %3 wrong").arg(run.join(' ')).arg(records).arg(wrong.size());
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 records match no frame sent, e.g.\n").arg(wrong.size()).arg(records)
                                         + wrong.mid(0, 5).join('\n') + QStringLiteral("\nframes sent:\n")
                                         + QStringList(expected.values()).join('\n')));
    // Not a vacuous pass: the grid is found again after every break.
    QVERIFY2(records >= loggingSeconds() * 3, qPrintable(QString::number(records)));
}

QTEST_MAIN(NoisyLineLogTest)
#include "tst_noisy_line_log.moc"
