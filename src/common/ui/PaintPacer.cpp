#include "common/ui/PaintPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <algorithm>

PaintPacer *PaintPacer::install(QWidget *window) { return new PaintPacer(window); }

PaintPacer::PaintPacer(QWidget *window) : QObject(window), window_(window)
{
    deferred_.setSingleShot(true);
    deferred_.setTimerType(Qt::PreciseTimer);
    connect(&deferred_, &QTimer::timeout, this, &PaintPacer::paintDeferred);
    window->installEventFilter(this);
}

void PaintPacer::setClock(Clock clock)
{
    clock_ = std::move(clock);
    deferred_.stop();
    if (paintWaits_ && !clock_)
        deferred_.start(int(std::max<qint64>(0, deferredUntil_ - now())));
}

void PaintPacer::clockMoved()
{
    if (paintWaits_ && clock_ && now() >= deferredUntil_)
        paintDeferred();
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
        paintWaits_ = false;
        deferred_.stop();
        return false;
    }
    if (!paintWaits_) {
        paintWaits_ = true;
        deferredUntil_ = lastPaint_ + kIntervalMs;
        if (!clock_)
            deferred_.start(int(deferredUntil_ - time));
    }
    return true; // the changes wait for the interval's end
}

void PaintPacer::paintDeferred()
{
    // The window holds back further requests of its own until it has painted: ask anew.
    paintWaits_ = false;
    ownRequest_ = true;
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
