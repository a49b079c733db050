#include "common/ui/PacedProgress.h"
#include "support/WaitFor.h"

#include <QEvent>
#include <QProgressBar>
#include <QTest>

namespace {

// Counts the paints a widget gets.
struct PaintCount : QObject {
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

class PacedProgressTest : public QObject {
    Q_OBJECT
private slots:
    // A bar stepped by every received block: a burst of steps is painted once at its start
    // (shown at once, as the first step after a pause is) and shows the burst's last value
    // when the interval is over, not a round trip to the display a step.
    void burstPaintedOnceThenLastValue()
    {
        QProgressBar bar;
        bar.setRange(0, 100);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        PacedProgress paced(&bar);
        PaintCount paints(&bar);
        for (int value = 1; value <= 100; ++value)
            paced.setValue(value);
        QCOMPARE(bar.value(), 1);
        QVERIFY(paints.count <= 1);
        QVERIFY(waitFor([&] { return bar.value() == 100; }));
    }

    // A bar that has gone (its window closed) takes steps without harm: the value held for
    // it goes nowhere when its interval is over, and the pacing goes on as before.
    void barGone()
    {
        auto *bar = new QProgressBar;
        PacedProgress paced(bar);
        paced.setValue(5);
        QCOMPARE(bar->value(), 5);
        paced.setValue(10);
        delete bar;
        paced.setValue(15);
        QVERIFY(paced.holding());
        QVERIFY(waitFor([&] { return !paced.holding(); }));
        paced.setValue(20); // the first value after a pause: shown at once, to nobody
        QVERIFY(paced.holding());
    }
};

QTEST_MAIN(PacedProgressTest)
#include "tst_paced_progress.moc"
