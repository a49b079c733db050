/*
 * Each value is stored first and painted either at once or when holdOff_ runs out. Painting
 * restarts the interval, so a burst overwrites pending_ and only its latest value reaches the bar.
 */
#include "common/ui/PacedProgress.h"

#include <QProgressBar>

PacedProgress::PacedProgress(QProgressBar *bar, QObject *parent) : QObject(parent), bar_(bar)
{
    holdOff_.setSingleShot(true);
    holdOff_.setInterval(kIntervalMs);
    connect(&holdOff_, &QTimer::timeout, this, &PacedProgress::showPending);
}

void PacedProgress::setValue(int value)
{
    pending_ = value;
    hasPending_ = true;
    if (!holdOff_.isActive())
        showPending();
}

void PacedProgress::showPending()
{
    if (!hasPending_)
        return; // nothing new during the interval: the next value is shown at once
    hasPending_ = false;
    if (bar_)
        bar_->setValue(pending_);
    holdOff_.start();
}
