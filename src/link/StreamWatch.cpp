#include "link/StreamWatch.h"

StreamWatch::StreamWatch(std::function<bool()> streaming, QObject *parent)
    : QObject(parent), streaming_(std::move(streaming))
{
    // Coarse on purpose: a quarter of a second late is soon enough to say so.
    tick_.setInterval(250);
    connect(&tick_, &ClockTimer::timeout, this, &StreamWatch::check);
}

void StreamWatch::streamStarted()
{
    framed_ = false;
    unreadable_ = false;
    restartsWithoutFrame_ = 0;
    setStalled(false);
    sinceFrame_.start();
    // Watched from the request on: a stream that never brings a frame is told as one that stops.
    armed_ = true;
    tick_.start();
}

void StreamWatch::streamRestarted()
{
    ++restartsWithoutFrame_;
    if (!sinceFrame_.isValid())
        sinceFrame_.start();
    armed_ = true;
    tick_.start();
}

void StreamWatch::restartsGaveUp()
{
    unreadable_ = true;
    if (stalled_)
        emit stalled(true); // said again, with its cause
    else
        setStalled(true);
}

void StreamWatch::blockRead(bool frame)
{
    if (!sinceFrame_.isValid() || frame)
        sinceFrame_.start();
    if (!armed_) {
        armed_ = true;
        tick_.start();
    }
    if (frame) {
        framed_ = true;
        unreadable_ = false;
        restartsWithoutFrame_ = 0;
        setStalled(false);
    }
}

void StreamWatch::check()
{
    if (!streaming_()) {
        armed_ = false;
        unreadable_ = false;
        tick_.stop();
        setStalled(false);
        return;
    }
    if (sinceFrame_.elapsed() >= kStallMs)
        setStalled(true);
}

void StreamWatch::setStalled(bool on)
{
    if (stalled_ == on)
        return;
    stalled_ = on;
    emit stalled(on);
}
