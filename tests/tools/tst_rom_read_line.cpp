#include "app/EngineFunctions.h"
#include "app/StartupSettings.h"
#include "params/SharedData.h"
#include "common/ui/FeatureWindows.h"
#include "link/ConnectStates.h"
#include "link/UnitConnect.h"
#include "params/Catalogue.h"
#include "platform/SettingsStore.h"
#include "support/LinkRig.h"
#include "support/TestShard.h"
#include "support/FakeView.h"
#include "support/SimUnits.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "support/WindowsByName.h"
#include "tools/MemoryReadStates.h"
#include "tools/ui/RomReadWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

// A ROM read on a line that behaves like a real one: the frame in flight is finished
// after each stop with data bytes 0xCF, 0x3E, 0xA5 and echoes, the adapter hands the
// bytes on in chunks, and the memory image itself is rich in 0xCF.

namespace {

EcuLink *g_link = nullptr;

class AnswerPath : public SaveFileQuestion {
public:
    explicit AnswerPath(QString path) : path_(std::move(path)) {}
    QString askSavePath(QWidget *, const QString &) override { return path_; }
    QString path_;
};

struct Rig : LinkRig {
    Rig() { g_link = &link; }
    ~Rig()
    {
        delete feature::find(memread::kRomDataWindow);
        g_link = nullptr;
    }
    MemoryReadStates memory{link, view, {host.window<AddressWatchReceiver>(memread::kAddressWatchWindow), host.window<RomDataReceiver>(memread::kRomDataWindow)}};
};


QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

RomReadWindow *romWindow() { return qobject_cast<RomReadWindow *>(feature::find(memread::kRomDataWindow)); }

// Reads `first`..`last` into `path`; the time the read took, or -1.
qint64 readRom(Rig &rig, const QString &path, const QString &first, const QString &last, int timeoutMs,
               bool fast = true)
{
    if (!engine::start(engine::Function::RomData, rig.link, rig.view))
        return -1;
    if (!waitFor([] { return romWindow() != nullptr; }, 5000))
        return -1;
    RomReadWindow *w = romWindow();
    w->txtPath()->setText(path);
    w->txtStart()->setText(first);
    w->txtEnd()->setText(last);
    (fast ? w->optFast() : w->optSlow())->setChecked(true);
    QElapsedTimer timer;
    timer.start();
    w->startRead();
    if (!waitFor([&] { return !w->reading(); }, timeoutMs)) {
        qWarning("stalled in state %d (ending %d), %d bytes buffered, %lld read", rig.link.state(),
                 int(rig.link.ending()), rig.link.port().bytesAvailable(), qint64(fileBytes(path).size()));
        return -1;
    }
    return timer.elapsed();
}


// Bytes on the wire both ways, from the simulator's trace.
qint64 wireBytes(const QString &trace)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qint64 n = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains(" RX ") || line.contains(" TX ") || line.contains(" TS "))
            ++n;
    return n;
}

} // namespace

class RomReadLineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        feature::registerWindow(memread::kRomDataWindow, [](QWidget *o) { return new RomReadWindow(o, g_link); });
    }

    // 32 KB of a 0xCF-rich image with stale tricky tails and batching: the file is the image.
    void fastReadIsExact()
    {
        TORVANE_SHARDED_ROW();
        TestEnv env;
        const QString imagePath = env.folder() + "/image.bin";
        SimLine line = SimLine::real();
        line.batchMaxMs = 2; // chunks of 1 to 2 ms keep the 4096 round trips within a few minutes
        line.baud = 115200;
        SimUnits sim(line, QStringList{"--ecu-part", "3F010", "--registers", "00-3A"}
                               + SimUnits::randomMemoryArgs(imagePath, 7));
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig, line.baud));
        const QString path = env.folder() + "/rom.bin";
        const qint64 ms = readRom(rig, path, "0000", "7FFF", 1200000);
        QVERIFY2(ms >= 0, "the read did not end");
        QVERIFY(env.messages->messages.empty());
        const QByteArray image = SimUnits::image(imagePath);
        QCOMPARE(image.size(), 65536);
        const QByteArray read = fileBytes(path);
        QCOMPARE(read.size(), 32768);
        QVERIFY(read == image.left(32768));
        qInfo("32 KB at %d baud with stale tricky tails and batching: %lld ms", line.baud, ms);
    }

    // An answer that comes twice (to the read command, or to an address byte) is taken in
    // stride, as the address watch takes it: the read goes on to its end, the file is the image.
    void duplicatedAnswer_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("answerTo");
        QTest::addColumn<int>("gapMs"); // the second copy back to back, or after a pause
        QTest::newRow("fast, every read command") << true << 0xC9 << 0;
        QTest::newRow("slow, every read command") << false << 0xC9 << 20;
        QTest::newRow("fast, every address high byte") << true << 0x80 << 20;
        QTest::newRow("slow, every address high byte") << false << 0x80 << 20;
    }
    void duplicatedAnswer()
    {
        TORVANE_SHARDED_ROW();
        QFETCH(bool, fast);
        QFETCH(int, answerTo);
        QFETCH(int, gapMs);
        TestEnv env;
        const QString imagePath = env.folder() + "/image.bin";
        SimUnits sim(QStringList{"--ecu-part", "3F010", "--registers", "00-3A"}
                     + SimUnits::randomMemoryArgs(imagePath, 5));
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig, 9600));
        QVERIFY(sim.duplicateAnswerTo(quint8(answerTo), gapMs));
        const QString path = env.folder() + "/rom.bin";
        const int bytes = fast ? 0x100 : 0x80;
        const QString last = QStringLiteral("%1").arg(0x8000 + bytes - 1, 4, 16).toUpper();
        QVERIFY2(readRom(rig, path, "8000", last, 120000, fast) >= 0, "the read did not end");
        QVERIFY2(env.messages->messages.empty(),
                 qPrintable(env.messages->messages.empty() ? QString() : env.messages->messages.front().text));
        QVERIFY(fileBytes(path) == SimUnits::image(imagePath).mid(0x8000, bytes));
    }

    // The read time against the wire time (the bytes both ways at 9600 baud); the aim is
    // at most 1.1 x. TORVANE_ROM_BENCH_BYTES sets the size (default 1 KB; 32768 for the whole).
    void benchmarkReadAt9600()
    {
        TestEnv env;
        const QString imagePath = env.folder() + "/image.bin";
        const QString trace = env.folder() + "/trace.txt";
        SimLine line;
        line.staleTail = true;
        line.trickyTail = true;
        SimUnits sim(line, QStringList{"--ecu-part", "3F010", "--registers", "00-3A", "--trace", trace}
                               + SimUnits::randomMemoryArgs(imagePath, 3));
        QVERIFY(sim.ready());
        Rig rig;
        QVERIFY(connectEngine(rig, 9600));
        bool ok = false;
        int bytes = qEnvironmentVariableIntValue("TORVANE_ROM_BENCH_BYTES", &ok);
        if (!ok || bytes < 16)
            bytes = 1024;
        bytes = qMin(bytes, 32768) / 16 * 16;
        const qint64 before = wireBytes(trace);
        const QString last = QStringLiteral("%1").arg(bytes - 1, 4, 16, QLatin1Char('0')).toUpper();
        qint64 ms = -1;
        QBENCHMARK_ONCE {
            ms = readRom(rig, env.folder() + "/rom.bin", "0000", last, 30 * bytes + 60000);
        }
        QVERIFY2(ms >= 0, "the read did not end");
        QVERIFY(fileBytes(env.folder() + "/rom.bin") == SimUnits::image(imagePath).left(bytes));
        // The trace counts the whole run; the read's own bytes are those after the connect.
        // Once the units owe no answer, every byte of the read is in the trace.
        QVERIFY(waitFor([&] { return sim.command("settled"); }));
        const qint64 wire = wireBytes(trace) - before;
        const double wireMs = double(wire) * 10 * 1000 / 9600;
        qInfo("ROM read of %d bytes at 9600 baud: %lld ms; wire time %.0f ms (%lld bytes both ways); %.2f x", bytes,
              ms, wireMs, wire, wireMs > 0 ? double(ms) / wireMs : 0.0);
    }
};

int main(int argc, char **argv)
{
    // 4096 round trips of a 32 KB read take minutes on a busy machine: more than QtTest's
    // five-minute guard of a test function.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    QApplication app(argc, argv);
    RomReadLineTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_rom_read_line.moc"
