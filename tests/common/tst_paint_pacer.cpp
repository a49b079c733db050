#include "common/ui/PaintPacer.h"
#include "support/WaitFor.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

namespace {

// A reading that records what each of its paints showed.
class Reading : public QWidget {
public:
    using QWidget::QWidget;
    int value = 0;
    QList<int> painted;
    void show(int v)
    {
        value = v;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawText(rect(), QString::number(value));
        painted << value;
    }
};

struct PacedWindow {
    QWidget window;
    Reading *reading = new Reading(&window);
    PaintPacer *pacer = PaintPacer::install(&window);
    qint64 clock = 1000;
    // Under the test's clock the interval ends only when the test moves the clock on.
    explicit PacedWindow(bool testClock = true)
    {
        if (testClock)
            pacer->setClock([this] { return clock; });
        window.resize(200, 100);
        reading->setGeometry(10, 10, 100, 40);
        window.show();
    }
};

} // namespace

class PaintPacerTest : public QObject {
    Q_OBJECT
private slots:
    // Readings that come faster than the interval are painted once at its end, with the
    // latest of them; none is painted in between.
    void fastReadingsPaintedOnceAnInterval()
    {
        PacedWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.clock += PaintPacer::kIntervalMs; // a while after the window's first paint
        w.reading->show(1);
        QVERIFY(waitFor([&] { return w.reading->painted.contains(1); }));
        const qsizetype before = w.reading->painted.size();
        for (int v = 2; v <= 50; ++v) {
            w.reading->show(v);
            QCoreApplication::processEvents();
        }
        QCOMPARE(w.reading->painted.size(), before); // the clock stood still: all within the interval
        w.clock += PaintPacer::kIntervalMs - 1;
        w.pacer->clockMoved();
        QCoreApplication::processEvents();
        QCOMPARE(w.reading->painted.size(), before); // a millisecond short of the interval's end
        w.clock += 1;
        w.pacer->clockMoved();
        QVERIFY(waitFor([&] { return w.reading->painted.size() > before; }));
        QCOMPARE(w.reading->painted.last(), 50);
        QCOMPARE(w.reading->painted.size(), before + 1);
    }

    // Readings further apart than the interval are each painted as they come.
    void slowReadingsPaintedAtOnce()
    {
        PacedWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        for (int v = 1; v <= 10; ++v) {
            w.clock += PaintPacer::kIntervalMs;
            w.reading->show(v);
            QVERIFY(waitFor([&] { return !w.reading->painted.isEmpty() && w.reading->painted.last() == v; }));
        }
    }

    // A window closed while a paint waits goes without harm.
    void closedWhilePaintWaits()
    {
        auto *w = new PacedWindow(false); // the real clock: its timer is still running at the close
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        w->reading->show(1);
        QCoreApplication::processEvents();
        w->reading->show(2);
        QCoreApplication::processEvents();
        delete w;
        QTest::qWait(3 * PaintPacer::kIntervalMs);
    }
};

QTEST_MAIN(PaintPacerTest)
#include "tst_paint_pacer.moc"
