#include "common/ui/PaintPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

PaintPacer *PaintPacer::install(QWidget *window) { return new PaintPacer(window); }

PaintPacer::PaintPacer(QWidget *window) : QObject(window), window_(window)
{
    deferred_.setSingleShot(true);
    deferred_.setTimerType(Qt::PreciseTimer);
    connect(&deferred_, &QTimer::timeout, this, &PaintPacer::paintDeferred);
    window->installEventFilter(this);
}

qint64 PaintPacer::now() const
{
    if (clock_)
        return clock_();
    static const QElapsedTimer real = [] { QElapsedTimer t; t.start(); return t; }();
    return real.elapsed();
}

bool PaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    // A widget window paints whatever has changed in it when it gets this request.
    if (watched != window_ || event->type() != QEvent::UpdateRequest)
        return false;
    const qint64 time = now();
    if (ownRequest_ || !painted_ || time - lastPaint_ >= kIntervalMs) {
        ownRequest_ = false;
        painted_ = true;
        lastPaint_ = time;
        deferred_.stop();
        return false;
    }
    if (!deferred_.isActive())
        deferred_.start(int(lastPaint_ + kIntervalMs - time));
    return true; // the changes wait for the interval's end
}

void PaintPacer::paintDeferred()
{
    // The window holds back further requests of its own until it has painted: ask anew.
    ownRequest_ = true;
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
