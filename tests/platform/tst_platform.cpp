#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "platform/TickTimer.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTest>

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void settingsStore()
    {
        TestEnv env;
        QCOMPARE(settings::read("Comms", "Speed"), QString());
        QVERIFY(settings::write("Comms", "Speed", "9600"));
        QCOMPARE(settings::read("Comms", "Speed"), QString("9600"));
        QVERIFY(settings::write("WBO2", "PortName", "COM1,x"));
        QCOMPARE(settings::read("WBO2", "PortName"), QString("COM1,x"));
        QVERIFY(settings::location().startsWith(env.folder()));
    }

    void unquotedCommaReadsAsStored()
    {
        TestEnv env;
        QFile file(env.folder() + "/NTorvane.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Comms]\nSpeed=9600,N,8,1\n");
        file.close();
        settings::setLocation(env.folder());
        QCOMPARE(settings::read("Comms", "Speed"), QString("9600,N,8,1"));
    }

    void unwritableStoreReportsFailure()
    {
        TestEnv env;
        // A folder below a regular file cannot be made, whatever the rights (root too).
        const QString file = env.folder() + "/a file";
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        settings::setLocation(file + "/store");
        QVERIFY(!settings::write("Comms", "Speed", "9600"));
    }

    void waitRunsEventsAndLasts()
    {
        TestEnv env;
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        testwait::pauseMs(0); // a zero wait still handles events once
        QVERIFY(ran);

        bool nested = false;
        QTimer::singleShot(20, [&] { nested = true; });
        QElapsedTimer timer;
        timer.start();
        testwait::pauseMs(100);
        QVERIFY(nested);
        QVERIFY(timer.elapsed() >= 99);
    }

    // The wait sleeps in the event loop until its end or the next event: with nothing else
    // to do, a 300 ms wait looks at the clock a few times, where a spinning one would look
    // at it hundreds of thousands of times. A busy machine only makes it look fewer times.
    void waitDoesNotSpin()
    {
        TestEnv env;
        QElapsedTimer real;
        real.start();
        int readings = 0;
        tick::setSource([&] {
            ++readings;
            return std::uint32_t(real.elapsed());
        });
        testwait::pauseMs(300);
        tick::setSource({});
        QVERIFY(real.elapsed() >= 300);
        QVERIFY2(readings <= 50, qPrintable(QString::number(readings)));
    }

    // A wait that spans the wrap of the 32-bit tick counter still lasts its full length.
    void waitAcrossTickWrap()
    {
        TestEnv env;
        // A test clock that moves 10 ms at every reading: a wait that missed the wrap would
        // read it hundreds of millions of times.
        std::uint32_t now = 0xFFFFFFC0u;
        int readings = 0;
        tick::setSource([&] {
            ++readings;
            return now += 10;
        });
        testwait::pauseMs(150);
        QVERIFY(std::uint32_t(now - 0xFFFFFFC0u) >= 150);
        QVERIFY2(readings <= 20, qPrintable(QString::number(readings)));
    }

    // A timer on the tick counter fires once the counter has moved on that far, across its
    // wrap too, never from inside start(), and not at all once stopped.
    void tickTimerFollowsTheCounter()
    {
        TestEnv env;
        std::uint32_t now = 0xFFFFFFC0u;
        tick::setSource([&] { return now; });
        TickTimer timer;
        int fired = 0;
        connect(&timer, &TickTimer::timeout, this, [&] { ++fired; });
        timer.start(150);
        now += 149;
        QTest::qWait(20);
        QCOMPARE(fired, 0);
        QVERIFY(timer.isActive());
        now += 1;
        QVERIFY(QTest::qWaitFor([&] { return fired == 1; }, testwait::limitMs()));
        QVERIFY(!timer.isActive());

        timer.start(0);
        QCOMPARE(fired, 1);
        QVERIFY(QTest::qWaitFor([&] { return fired == 2; }, testwait::limitMs()));

        timer.start(10);
        timer.stop();
        now += 1000;
        QTest::qWait(20);
        QCOMPARE(fired, 2);
    }

    // Paced on the real clock: each timeout is due a period after the previous one was due,
    // so the steps keep their rhythm; never before.
    void pacedTimerKeepsItsRhythm()
    {
        TestEnv env;
        TickTimer timer;
        QElapsedTimer clock;
        int steps = 0;
        connect(&timer, &TickTimer::timeout, this, [&] {
            if (++steps < 5)
                timer.startPaced(20);
        });
        clock.start();
        timer.restartPace();
        timer.startPaced(20);
        QVERIFY(waitFor([&] { return steps == 5; }));
        QVERIFY2(clock.elapsed() >= 5 * 20 - 1, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
