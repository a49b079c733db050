// Load and draw times of big logs. Run by hand for the full million records; CI runs it
// with TORVANE_BENCH_RECORDS small and one iteration. Each figure is printed beside the
// same work done by a plain C++ reader in the same run.
#include "logs/LogFileLoader.h"
#include "support/BigLog.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What a straightforward reader does: a line at a time, split at ", ", each field to a float.
struct PlainLog {
    std::vector<std::string> names;
    std::vector<std::vector<float>> columns;
};

PlainLog plainRead(const std::string &path)
{
    PlainLog log;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    auto split = [](const std::string &text, std::vector<std::string_view> &out) {
        out.clear();
        std::size_t start = text.find(", ");
        while (start != std::string::npos) {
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
    for (std::string_view f : fields)
        log.names.emplace_back(f);
    log.columns.resize(log.names.size());
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        split(line, fields);
        for (std::size_t c = 0; c < fields.size() && c < log.columns.size(); ++c) {
            float v = NAN;
            std::from_chars(fields[c].data(), fields[c].data() + fields[c].size(), v);
            log.columns[c].push_back(v);
        }
    }
    return log;
}

double mb(std::int64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace

class TestLogBenchmarks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void load_data();
    void load();

private:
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
    const std::int64_t before = biglog::residentMemory();
    QElapsedTimer timer;
    timer.start();
    {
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
    qInfo("load %d x %d columns, file %.1f MB: %lld ms (aim <= 3000 ms), plain reader %lld ms, ratio %.2f "
          "(aim <= 1.5); peak memory %.1f MB = %.2f x file (aim <= 1.5)",
          records_, numeric + text, mb(fileBytes), ours, plain, plain > 0 ? double(ours) / double(plain) : 0.0,
          mb(peak), double(peak) / double(fileBytes));

    QBENCHMARK {
        logs::LogFileLoader loader;
        loader.load(path);
    }
    QFile::remove(path);
}

QTEST_MAIN(TestLogBenchmarks)
#include "tst_log_benchmarks.moc"
