#include "logs/LogLoadJob.h"
#include "support/BigLog.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QTest>
#include <vector>

namespace {

// Enough lines that a read takes many blocks.
constexpr std::int32_t kBigRecords = 60000;

struct Ended {
    bool read = false;
    std::int32_t records = 0;
    logs::LoadError::Kind error = logs::LoadError::Kind::None;
};

// Every end of the job, with the loader it handed over.
struct EndLog {
    explicit EndLog(logs::LogLoadJob &job)
    {
        QObject::connect(&job, &logs::LogLoadJob::finished, &job, [this, &job](bool read) {
            const logs::LogFileLoader loader = job.takeLoader();
            ends.push_back({read, loader.recCount(), loader.error().kind});
        });
    }
    std::vector<Ended> ends;
};

} // namespace

class LogLoadJobTest : public QObject {
    Q_OBJECT
private slots:
    // Each start ends in one finished(), in the order of the starts: a start while a cancelled
    // read is still ending is read after it, never dropped.
    void startWhileACancelledReadEnds_data()
    {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("cancel, then start") << true;
        QTest::newRow("start over a running read") << false;
    }
    void startWhileACancelledReadEnds()
    {
        QFETCH(bool, cancelFirst);
        TestEnv env;
        const QString big = env.folder() + "/big.log";
        const QString small = env.folder() + "/small.log";
        QVERIFY(biglog::write(big, kBigRecords, 8, 1));
        QVERIFY(biglog::write(small, 7, 2, 0));
        logs::LogLoadJob job;
        EndLog log(job);
        job.start(logs::LogFileLoader(), big);
        if (cancelFirst)
            job.cancel();
        job.start(logs::LogFileLoader(), small);
        QVERIFY(job.running());
        QVERIFY(waitFor([&] { return log.ends.size() == 2; }));
        QVERIFY(!job.running());
        // The big read ended as cancelled, or whole where it had ended before the cancel.
        const Ended &first = log.ends[0];
        QVERIFY(first.read ? first.records == kBigRecords : first.error == logs::LoadError::Kind::Cancelled);
        QVERIFY(log.ends[1].read);
        QCOMPARE(log.ends[1].records, 7);
        QTest::qWait(100); // an absence: a third end would have come by now
        QCOMPARE(int(log.ends.size()), 2);
    }

    // A job that goes away while it reads waits for its worker: nothing is left running.
    void goesAwayWhileReading()
    {
        TestEnv env;
        const QString big = env.folder() + "/big.log";
        QVERIFY(biglog::write(big, kBigRecords, 8, 1));
        bool ended = false;
        {
            logs::LogLoadJob job;
            QObject::connect(&job, &logs::LogLoadJob::finished, [&] { ended = true; });
            job.start(logs::LogFileLoader(), big);
        }
        QVERIFY(!ended);
    }
};

QTEST_GUILESS_MAIN(LogLoadJobTest)
#include "tst_log_load_job.moc"
