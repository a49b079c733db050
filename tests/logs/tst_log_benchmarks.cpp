// Load and draw times of big logs. Run by hand for the full million records; CI runs it
// with TORVANE_BENCH_RECORDS small and one iteration. Each figure is printed beside the
// same work done by a plain C++ reader in the same run.
#include "logs/LogFileLoader.h"
#include "logs/OpenFileAsker.h"
#include "logs/ui/AnalyserGraph.h"
#include "logs/ui/ClassicReplayWindow.h"
#include "logs/ui/ModernReplayWindow.h"
#include "logs/ui/LogAnalyserWindow.h"
#include "support/BigLog.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What a straightforward reader does: a line at a time, split at ", ", each field to a float.
struct PlainLog {
    // Parallel lists: columns[i] holds the values read under names[i].
    std::vector<std::string> names;
    std::vector<std::vector<float>> columns;
};

// `strtod`: the C library's conversion, as most readers use it; else std::from_chars.
PlainLog plainRead(const std::string &path, bool strtod = false)
{
    PlainLog log;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Text before the first ", " is skipped, so a line's leading field never reaches `out`; a line
    // with no separator gives no fields. The views point into `text` and go stale as soon as that
    // string changes.
    auto split = [](const std::string &text, std::vector<std::string_view> &out) {
        out.clear();
        std::size_t start = text.find(", ");
        while (start != std::string::npos) {
            // Steps over the separator to the field itself. In "5, 10, 20" the first find gives 1,
            // so the field starts at 3, the next separator is at 5 and the view is "10". The
            // second round starts at 7, finds no separator and takes the rest, "20".
            start += 2;
            const std::size_t next = text.find(", ", start);
            out.emplace_back(text.data() + start, (next == std::string::npos ? text.size() : next) - start);
            start = next;
        }
    };
    std::vector<std::string_view> fields;
    if (!std::getline(in, line))
        return log;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    split(line, fields);
    // The names are copied out because the next getline overwrites the line that the views look
    // into.
    for (std::string_view f : fields)
        log.names.emplace_back(f);
    log.columns.resize(log.names.size());
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        split(line, fields);
        // Bounded on both sides: extra fields in a long line are dropped, and a short line adds
        // nothing to the later columns, which then end up shorter than the first.
        for (std::size_t c = 0; c < fields.size() && c < log.columns.size(); ++c) {
            // from_chars leaves its target untouched when it fails, so an unreadable field stays
            // NAN on that path.
            float v = NAN;
            if (strtod) {
                // strtof needs a terminated string and a view into the line has none, hence a copy
                // for each field. That cost is part of the time measured for this reader.
                const std::string text(fields[c]);
                char *end = nullptr;
                v = std::strtof(text.c_str(), &end);
                // strtof returns 0 when it converts nothing; only the unmoved end pointer tells
                // that from a real zero.
                if (end == text.c_str())
                    v = NAN;
            } else {
                std::from_chars(fields[c].data(), fields[c].data() + fields[c].size(), v);
            }
            log.columns[c].push_back(v);
        }
    }
    return log;
}

double mb(std::int64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace

// Times the log loader, the analyser and the two replay windows against logs generated into a
// temporary folder. initTestCase() fixes the record count before the other tests run. The load
// test writes and removes one log per row, the window tests share the one that windowLog() writes
// on first use, and the pacing test writes its own short one. The aims are printed beside the
// results, not asserted, so only a failed load, wait or save, or a wrong record count, fails a
// test.
class TestLogBenchmarks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void load_data();
    void load();
    void analyser_data();
    void analyser();
    void rendersBigLog();
    void replayPacing_data();
    void replayPacing();

private:
    // The default-columns log, written once for the window benchmarks.
    QString windowLog();
    QString windowLog_;
    // Stays -1 until windowLog() has timed the plain reader over the shared log.
    qint64 plainWindowLogMs_ = -1;
    // Removes the folder and the logs left in it when the test object is destroyed.
    QTemporaryDir dir_;
    std::int32_t records_ = 0;
};

void TestLogBenchmarks::initTestCase()
{
    records_ = biglog::recordCount();
    qInfo("records: %d", records_);
}

void TestLogBenchmarks::load_data()
{
    QTest::addColumn<int>("numeric");
    QTest::addColumn<int>("text");
    // The logger's default: the twelve display parameters and the named switch bits.
    QTest::newRow("default columns") << 12 << 11;
    QTest::newRow("24 numeric columns") << 24 << 0;
}

void TestLogBenchmarks::load()
{
    QFETCH(int, numeric);
    QFETCH(int, text);
    const QString path = dir_.filePath(QStringLiteral("%1_%2.log").arg(numeric).arg(text));
    QVERIFY(biglog::write(path, records_, numeric, text));
    const std::int64_t fileBytes = QFileInfo(path).size();

    // Once outside the measurement for the peak memory and a time beside the plain reader's.
    biglog::resetPeakMemory();
    // Taken after the peak is reset and before the load, so that peak minus this is the load's own
    // growth and not what the process held already.
    const std::int64_t before = biglog::residentMemory();
    QElapsedTimer timer;
    timer.start();
    {
        // The loader lives in its own block so that it is destroyed before the clock is read and
        // before the plain reader starts. Its teardown is therefore timed, as the plain reader's
        // is below.
        logs::LogFileLoader loader;
        QVERIFY(loader.load(path));
        QCOMPARE(loader.recCount(), records_);
    }
    const qint64 ours = timer.elapsed();
    const std::int64_t peak = biglog::peakMemory() - before;
    timer.restart();
    {
        const PlainLog plain = plainRead(path.toStdString());
        QCOMPARE(std::int32_t(plain.columns[0].size()), records_);
    }
    const qint64 plain = timer.elapsed();
    timer.restart();
    // The unused result is destroyed at the end of this statement, so its teardown is timed here
    // too.
    plainRead(path.toStdString(), true);
    const qint64 plainStrtod = timer.elapsed();
    // A ratio above 1 means the loader is slower: 1200 ms against 1000 ms prints 1.20. A plain
    // time that rounds down to 0 ms prints 0.00 instead of dividing by zero.
    qInfo("load %d x %d columns, file %.1f MB: %lld ms (aim <= 3000 ms); plain reader (getline, from_chars) "
          "%lld ms, ratio %.2f (aim <= 1.5); plain reader (getline, strtof) %lld ms, ratio %.2f; "
          "peak memory %.1f MB = %.2f x file (aim <= 1.5)",
          records_, numeric + text, mb(fileBytes), ours, plain, plain > 0 ? double(ours) / double(plain) : 0.0,
          plainStrtod, plainStrtod > 0 ? double(ours) / double(plainStrtod) : 0.0, mb(peak),
          double(peak) / double(fileBytes));

    // The body may run many times, each with a fresh loader, so the file has to stay in place
    // until the measurement is over.
    QBENCHMARK {
        logs::LogFileLoader loader;
        loader.load(path);
    }
    QFile::remove(path);
}

QString TestLogBenchmarks::windowLog()
{
    if (windowLog_.isEmpty()) {
        windowLog_ = dir_.filePath(QStringLiteral("window.log"));
        if (!biglog::write(windowLog_, records_, 12, 11))
            return QString();
        QElapsedTimer timer;
        timer.start();
        // Read for its duration alone; analyser() prints it as a yardstick beside each step's
        // time.
        plainRead(windowLog_.toStdString());
        plainWindowLogMs_ = timer.elapsed();
    }
    return windowLog_;
}

// Tick, zoom, scroll, resize and cursor with five columns ticked (three on graph 1, two on
// graph 2), each followed by the graphs' paint.
void TestLogBenchmarks::analyser_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<double>("aimMs");
    QTest::newRow("tick") << "tick" << 300.0;
    QTest::newRow("zoom in") << "zoom" << 300.0;
    QTest::newRow("scroll") << "scroll" << 300.0;
    QTest::newRow("resize") << "resize" << 300.0;
    QTest::newRow("cursor") << "cursor" << 16.0;
}

void TestLogBenchmarks::analyser()
{
    QFETCH(QString, step);
    QFETCH(double, aimMs);
    TestEnv env;
    const QString path = windowLog();
    QVERIFY(!path.isEmpty());
    LogAnalyserWindow w;
    w.resize(1280, 900);
    w.show();
    w.openLog(path);
    // openLog() is followed by a wait because the record count is checked, and the boxes are
    // ticked, only once loading has ended.
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    QCOMPARE(w.recCount(), records_);
    // Whatever the step left to draw is drawn before the clock stops.
    auto paint = [&] {
        w.repaint();
        QCoreApplication::processEvents();
    };
    // Pairs of column box and graph, where 0 is graph 1 and 1 is graph 2: {12, 0} ticks box 12 on
    // graph 1.
    const int ticks[][2] = {{0, 0}, {1, 0}, {12, 0}, {2, 1}, {13, 1}};
    QElapsedTimer timer;
    qint64 slowest = 0;
    // For the other steps the five columns are set up and painted before any timing, so their
    // first read does not count against the step.
    if (step != QLatin1String("tick")) {
        for (const auto &t : ticks)
            (t[1] == 0 ? w.graph1Box(t[0]) : w.graph2Box(t[0]))->setChecked(true);
        paint();
    } else {
        // Each column read for the first time: the costliest tick.
        for (const auto &t : ticks) {
            timer.start();
            (t[1] == 0 ? w.graph1Box(t[0]) : w.graph2Box(t[0]))->setChecked(true);
            paint();
            slowest = std::max(slowest, timer.elapsed());
        }
    }
    int n = 0;
    auto once = [&] {
        // Counts on through the three timed rounds and the benchmark below, so that successive
        // calls keep changing something.
        ++n;
        if (step == QLatin1String("tick")) {
            // Box 3 is not among the five, so an odd call adds a sixth column and an even call
            // takes it away again.
            w.graph1Box(3)->setChecked(n % 2);
        } else if (step == QLatin1String("zoom")) {
            // Zooms in until the button is disabled, then out; every eighth call zooms out
            // regardless.
            if (!w.btnZoomIn()->isEnabled() || n % 8 == 0)
                w.zoomOut();
            else
                w.zoomIn();
        } else if (step == QLatin1String("scroll")) {
            // A large stride makes the bar jump instead of creep: with a maximum of 999 the first
            // calls go to 919, then 838. The + 1 lets the maximum itself be reached and keeps the
            // divisor from being zero when the bar has no range.
            w.scrollBar1()->setValue((n * 7919) % (w.scrollBar1()->maximum() + 1));
        } else if (step == QLatin1String("resize")) {
            // Alternates between 1220 x 860 and 1280 x 900, so each call is a real change of size.
            w.resize(1280 - (n % 2) * 60, 900 - (n % 2) * 40);
        } else {
            // The remainder keeps the click inside the graph: at a width of 1000 it lands at 729,
            // then 458.
            w.picGraph_Mouse(Qt::LeftButton, (n * 104729) % int(w.containerWidth(0)));
        }
        paint();
    };
    // Times three rounds by hand because the slowest one is wanted. For "tick" the maximum also
    // covers the first reads timed above.
    for (int k = 0; k < 3; ++k) {
        timer.start();
        once();
        slowest = std::max(slowest, timer.elapsed());
    }
    qInfo("analyser %s at %d records, five columns ticked: slowest %lld ms (aim <= %.0f ms); "
          "a plain reader takes %lld ms to read the log once",
          qPrintable(step), records_, slowest, aimMs, plainWindowLogMs_);
    QBENCHMARK {
        once();
    }
}

// The windows with a million-record log, rendered for a look (written beside the build).
void TestLogBenchmarks::rendersBigLog()
{
    TestEnv env;
    const QString path = windowLog();
    LogAnalyserWindow w;
    w.resize(1280, 900);
    w.show();
    w.openLog(path);
    QVERIFY(waitFor([&] { return !w.isLoading(); }));
    w.graph1Box(0)->setChecked(true);
    w.graph1Box(1)->setChecked(true);
    w.graph1Box(12)->setChecked(true);
    w.graph2Box(2)->setChecked(true);
    w.graph2Box(13)->setChecked(true);
    w.picGraph_Mouse(Qt::LeftButton, w.containerWidth(0) / 3);
    const QString folder = QStringLiteral(TORVANE_BINARY_DIR "/");
    QVERIFY(w.grab().save(folder + "analyser_big.png"));
    w.zoomIn();
    w.zoomIn();
    w.scrollBar1()->setValue(w.scrollBar1()->maximum() / 2);
    QVERIFY(w.grab().save(folder + "analyser_big_zoomed.png"));

    // Answers the windows' file question with a fixed path, so browse() can run unattended.
    struct Asker : logs::OpenFileAsker {
        QString path;
        QString ask(const logs::OpenFileQuestion &) override { return path; }
    };
    auto asker = std::make_shared<Asker>();
    asker->path = path;
    logs::installOpenFileAsker(asker);
    ClassicReplayWindow classic;
    classic.show();
    classic.browse();
    QVERIFY(waitFor([&] { return !classic.isLoading(); }));
    QCOMPARE(classic.recCount(), records_);
    classic.scrollBar1()->setValue(classic.scrollBar1()->maximum() / 2);
    QVERIFY(classic.grab().save(folder + "replay_big.png"));
    // Created without a parent, so this pointer is the window's only owner.
    std::unique_ptr<ModernReplayWindow> modern(static_cast<ModernReplayWindow *>(ModernReplayWindow::create(nullptr)));
    modern->show();
    modern->browse();
    QVERIFY(waitFor([&] { return !modern->isLoading(); }));
    QVERIFY(modern->grab().save(folder + "replay_modern_big.png"));
    logs::installOpenFileAsker(nullptr);
}

void TestLogBenchmarks::replayPacing_data()
{
    QTest::addColumn<bool>("modern");
    QTest::newRow("classic") << false;
    QTest::newRow("modern") << true;
}

// How close Play keeps to the speed bar: the time from one record to the next, against the
// bar's setting, over a spread of settings. Printed, not asserted: a busy machine is late.
void TestLogBenchmarks::replayPacing()
{
    QFETCH(bool, modern);
    TestEnv env;
    const QString path = dir_.filePath(QStringLiteral("pacing.log"));
    // A fixed 5000 records, whatever the count for the other tests: no setting below plans for
    // more than 400.
    QVERIFY(biglog::write(path, 5000, 12, 11));
    struct Asker : logs::OpenFileAsker {
        QString path;
        QString ask(const logs::OpenFileQuestion &) override { return path; }
    };
    auto asker = std::make_shared<Asker>();
    asker->path = path;
    logs::installOpenFileAsker(asker);
    std::unique_ptr<ReplayWindow> window(modern ? static_cast<ReplayWindow *>(ModernReplayWindow::create(nullptr))
                                                : new ClassicReplayWindow);
    QVERIFY(window);
    window->show();
    window->browse();
    QVERIFY(waitFor([&] { return !window->isLoading(); }));
    QCOMPARE(window->recCount(), 5000);
    // Time per setting: a full run by hand, a short one in CI.
    const qint64 perSettingMs = biglog::recordCount() < 1'000'000 ? 500 : 3000;
    QElapsedTimer clock;
    std::vector<qint64> shownAt;
    // A change of the record bar stands for a record being shown, stamped in nanoseconds because
    // the differences of interest are fractions of a millisecond.
    connect(window->scrollBar1(), &QScrollBar::valueChanged, window.get(),
            [&](int) { shownAt.push_back(clock.nsecsElapsed()); });
    for (int speed : {1, 2, 5, 10, 20, 40, 63, 100, 125, 180, 250}) {
        // Slow settings still get 6 records and fast ones stop at 400. With 3000 ms, speed 1 gives
        // 3000, cut to 400, and speed 250 gives 12; with 500 ms, speed 250 gives 2, raised to 6.
        const int records = int(std::clamp<qint64>(perSettingMs / speed, 6, 400));
        window->scrollBar1()->setValue(1);
        window->scrollBar2()->setValue(speed);
        // Cleared after the bar is put back to the start, since that move can itself add a stamp.
        shownAt.clear();
        clock.start();
        QTimer::singleShot(int(records * speed), window.get(), [&] { window->stop(); });
        window->play();
        QVERIFY(waitFor([&] { return !window->isReplaying(); }, int(records * speed)));
        std::vector<double> late; // ms beyond the setting, from one record to the next
        // Starts at 1 because a gap needs two stamps. Stamps 21,500,000 ns apart at speed 20 give
        // +1.5 ms; a negative value means the record came early.
        for (std::size_t i = 1; i < shownAt.size(); ++i)
            late.push_back(double(shownAt[i] - shownAt[i - 1]) / 1e6 - speed);
        // With fewer than two stamps there is no gap, and the mean and the percentile index below
        // both need at least one.
        if (late.empty())
            continue;
        std::vector<double> sorted = late;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double d : late)
            sum += d;
        // With 100 gaps this picks index 95; with 11 it is 10.45, cut to 10, the last one. The min
        // keeps the index within the list.
        const double p95 = sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * 0.95))];
        qInfo("%s pace %3d ms: %3d records, beyond the setting mean %+.2f ms, 95th percentile %+.2f ms, "
              "least %+.2f ms, most %+.2f ms (aim: within 2 ms)",
              modern ? "modern " : "classic", speed, int(late.size()), sum / double(late.size()), p95,
              sorted.front(), sorted.back());
    }
    logs::installOpenFileAsker(nullptr);
}

QTEST_MAIN(TestLogBenchmarks)
#include "tst_log_benchmarks.moc"
