#pragma once
#include "link/FrameStream.h"
#include "link/ReceiveDispatcher.h"
#include "link/ReceiveStates.h"
#include "link/StreamRequest.h"
#include "link/StreamWatch.h"
#include "platform/ElapsedClock.h"

#include <QByteArray>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

// The link's receive state and what belongs to it: which handler the next block goes to, what
// the unit does in each state (awaits, streams, rests), the stream's frames across blocks and
// the watch that tells when they stop coming.
class LinkReceiver : public ReceiveStates {
public:
    // How a handler's run went.
    enum class Run {
        Answered, // it heard the answer it awaited, or its state streams
        Nothing,  // the block answered nothing it awaited
        Failed,   // it failed: the block ends there
    };

    LinkReceiver();

    ReceiveDispatcher &dispatcher() override { return dispatcher_; }
    const ReceiveDispatcher &dispatcher() const { return dispatcher_; }
    ReceiveState state() const { return state_; }
    void setState(ReceiveState state) { state_ = state; }
    void setStateKind(std::initializer_list<ReceiveState> states, StateKind kind) override;
    StateKind stateKind(ReceiveState state) const override;
    StateKind kind() const { return stateKind(state_); }
    void readTailsIn(std::initializer_list<ReceiveState> states) override
    {
        tailStates_.insert(states.begin(), states.end());
    }
    bool readsTail() const { return tailStates_.contains(state_); }

    // A new stream was asked for (0xF0): nothing of an earlier one is kept.
    void streamStarted();
    // The 0xF0 that goes out while this is set starts the same stream afresh: its frames are
    // read anew, but the watch goes on as it stood.
    void setRestarting(bool on) { restarting_ = on; }
    // The stream's frames across blocks: the last whole frame the block proved.
    std::optional<QByteArray> streamFrame(const QByteArray &block, int expectedCount, int maxCount, bool tailQuiet);
    // True once the reader has been in doubt about the unit's grid (two chains of headers hold)
    // and taken no grid since, for kDoubtRestartMs: the stream is to start afresh.
    bool doubtLasted() const { return doubtLasted_; }
    void doubtHandled() { doubting_ = doubtLasted_ = false; }
    static constexpr int kDoubtRestartMs = 1000;
    // How often the chain of headers of a stream broke, this run.
    std::int64_t streamBreaks() const { return breaks_ + frames_.breaks(); }
    bool holdsWholeFrame() const { return frames_.holdsWholeFrame(); }
    // The grid the stream reader follows, where it knows one.
    std::optional<frames::FrameStream::Grid> streamGrid() const { return frames_.grid(); }
    StreamWatch &streamWatch() { return streamWatch_; }
    const StreamWatch &streamWatch() const { return streamWatch_; }

    // Runs the handler of `state` (which becomes the state) with the block. A failure of the
    // handler ends the block there.
    Run run(ReceiveState state, QByteArray &block);
    // True while a handler runs.
    bool handling() const { return handling_; }


private:
    ReceiveDispatcher dispatcher_;
    ReceiveState state_;
    std::unordered_map<ReceiveState, StateKind> kinds_;
    std::unordered_set<ReceiveState> tailStates_;
    frames::FrameStream frames_;
    std::int64_t breaks_ = 0; // of the streams before this one
    bool doubting_ = false;
    bool doubtLasted_ = false;
    ElapsedClock doubtClock_;
    bool restarting_ = false;
    // A restart's stop and request belong to the stream they start afresh.
    StreamWatch streamWatch_{[this] { return kind() == StateKind::Streaming || StreamRequest::restarting(state_); }};
    bool handling_ = false;
};
