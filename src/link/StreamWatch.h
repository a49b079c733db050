#pragma once
#include "platform/ClockTimer.h"
#include "platform/ElapsedClock.h"

#include <QObject>
#include <functional>

// Tells when a running stream brings no frames: a unit that takes the request but sends
// nothing, one that falls silent mid-stream, or a stalled line. Armed when the stream is
// asked for; stalled after kStallMs without a whole frame, cleared by the next frame or when
// the link leaves the stream. A restart of the stream (its stop and its request) is part of
// it: it neither clears the watch nor starts its clock again, so a stream that restarts
// without ever bringing a frame is told like any other. Where the restarts gave up, the
// stream is unreadable on this line.
class StreamWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kStallMs = 2000;

    // `streaming` says whether the link is still in a streaming state.
    explicit StreamWatch(std::function<bool()> streaming, QObject *parent = nullptr);

    // A new stream (0xF0 sent): nothing is stalled yet; the watch starts.
    void streamStarted();
    // The link starts the same stream afresh (0xF0 sent again): the watch goes on as it stood.
    void streamRestarted();
    // The link gave up starting the stream afresh without a frame: told as stalled, as
    // unreadable, until a frame comes or a new stream is asked for.
    void restartsGaveUp();
    bool unreadable() const { return unreadable_; }
    // How often the stream was started afresh since its last frame (or since it was asked for).
    int restartsWithoutFrame() const { return restartsWithoutFrame_; }
    // A reader took a block of the stream; `frame`: it completed a whole frame.
    void blockRead(bool frame);
    bool isStalled() const { return stalled_; }
    // True while a stream is watched.
    bool watching() const { return armed_; }
    // A frame of this stream has come.
    bool framed() const { return framed_; }

signals:
    void stalled(bool stalled);

private:
    void check();
    void setStalled(bool on);

    std::function<bool()> streaming_;
    ClockTimer tick_;
    ElapsedClock sinceFrame_;
    bool armed_ = false;
    bool stalled_ = false;
    bool framed_ = false;
    bool unreadable_ = false;
    int restartsWithoutFrame_ = 0;
};
