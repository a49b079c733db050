/*
 * Checks that timers and elapsed time follow a clock moved by hand, and that a port exchanges
 * bytes with a device held in memory. Each test creates the clock or device first; the timers,
 * watch and port made after it work on it without being handed it. Time moves only through
 * advance(), which runs the timeouts that fall due on the way, so expected times can be exact.
 */
#include "platform/ClockTimer.h"
#include "platform/CommPort.h"
#include "platform/ElapsedClock.h"
#include "platform/VirtualClock.h"
#include "platform/VirtualDevice.h"

#include <QSignalSpy>
#include <QTest>

// The virtual clock that tests and fuzz targets run the link's timers on, and the device in
// memory a port opens onto instead of a terminal.
class VirtualClockTest : public QObject {
    Q_OBJECT
private slots:
    void timersFireInTheOrderDueAtTheirTime()
    {
        VirtualClock clock;
        ClockTimer late, early, repeating;
        late.setSingleShot(true);
        early.setSingleShot(true);
        repeating.setInterval(30);
        QList<std::pair<QString, qint64>> fired;
        connect(&late, &ClockTimer::timeout, this, [&] { fired.append({"late", clock.now()}); });
        connect(&early, &ClockTimer::timeout, this, [&] {
            fired.append({"early", clock.now()});
            late.start(5); // restarted from a timeout: due from the time it fired
        });
        connect(&repeating, &ClockTimer::timeout, this, [&] { fired.append({"repeating", clock.now()}); });
        late.start(50);
        early.start(20);
        repeating.start();
        QCOMPARE(late.remainingTime(), 50);
        QVERIFY(clock.advance(100));
        // Restarting replaces the pending timeout: late was due at 50, but early restarts it at 20
        // for 5 ms, so it fires once, at 25. The repeating timer's next turn, 120, lies beyond the
        // advance.
        const QList<std::pair<QString, qint64>> expected{
            {"early", 20}, {"late", 25}, {"repeating", 30}, {"repeating", 60}, {"repeating", 90}};
        QCOMPARE(fired, expected);
        // The clock ends at the full 100, not at the last timeout, 90.
        QCOMPARE(clock.now(), 100);
        QVERIFY(!late.isActive());
        QVERIFY(repeating.isActive());
        repeating.stop();
        QVERIFY(!clock.nextDue());
    }

    void aTimerRestartingItselfAtOnceIsTold()
    {
        VirtualClock clock;
        ClockTimer spin;
        spin.setSingleShot(true);
        connect(&spin, &ClockTimer::timeout, this, [&] { spin.start(0); });
        spin.start(0);
        // Each timeout makes the timer due again at the same moment, so time could never reach 10;
        // advance() gives up and returns false.
        QVERIFY(!clock.advance(10, {}, 1000));
    }

    void elapsedRunsOnTheVirtualClock()
    {
        VirtualClock clock;
        ElapsedClock watch;
        QVERIFY(!watch.isValid());
        watch.start();
        clock.advance(1234);
        QCOMPARE(watch.elapsed(), 1234);
    }

    void aPortOnTheVirtualDevice()
    {
        VirtualDevice device;
        CommPort port;
        port.setPortNumber(3);
        port.setSettings(QStringLiteral("9600,N,8,1"));
        QVERIFY(port.open().opened());
        QVERIFY(device.portOpen());
        QVERIFY(port.write(QByteArray("\x0A\x31", 2)));
        QCOMPARE(device.takeWritten(), QByteArray("\x0A\x31", 2));
        QSignalSpy received(&port, &CommPort::received);
        port.setReadThreshold(3);
        device.send(QByteArray("\xF5\x31", 2));
        QCoreApplication::processEvents();
        // Two bytes stay buffered without a signal; the third reaches the threshold, and readAll()
        // then returns all three together.
        QCOMPARE(received.count(), 0); // short of the threshold
        QCOMPARE(port.bytesAvailable(), 2);
        device.send(QByteArray("\x0A", 1));
        QCoreApplication::processEvents();
        QCOMPARE(received.count(), 1);
        QCOMPARE(port.readAll(), QByteArray("\xF5\x31\x0A", 3));
        QSignalSpy lost(&port, &CommPort::lineLost);
        device.pull();
        // No events are processed in between: the loss is signalled before pull() returns.
        QCOMPARE(lost.count(), 1);
        QVERIFY(!port.isOpen());
        QVERIFY(!port.write(QByteArray(1, '\x30')));
        // The earlier take emptied the record, so bytes here could only come from the refused
        // write.
        QVERIFY(device.takeWritten().isEmpty());
    }
};

QTEST_GUILESS_MAIN(VirtualClockTest)
#include "tst_virtual_clock.moc"
