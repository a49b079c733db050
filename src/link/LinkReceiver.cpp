#include "link/LinkReceiver.h"

#include "common/Failure.h"

#include <QtGlobal>

#include <exception>

LinkReceiver::LinkReceiver() = default;

void LinkReceiver::setStateKind(std::initializer_list<ReceiveState> states, StateKind kind)
{
    for (ReceiveState state : states)
        kinds_[state] = kind;
}

LinkReceiver::StateKind LinkReceiver::stateKind(ReceiveState state) const
{
    const auto it = kinds_.find(state);
    return it == kinds_.end() ? StateKind::Awaiting : it->second;
}

void LinkReceiver::streamStarted()
{
    breaks_ += frames_.breaks();
    frames_.restart();
    doubtHandled();
    if (restarting_)
        streamWatch_.streamRestarted();
    else
        streamWatch_.streamStarted();
}

std::optional<QByteArray> LinkReceiver::streamFrame(const QByteArray &block, int expectedCount, int maxCount,
                                                    bool tailQuiet)
{
    auto frame = frames_.take(block, expectedCount, maxCount, tailQuiet);
    streamWatch_.blockRead(frame.has_value());
    // Doubt lasts until a grid is taken (a frame handed on, or the grid held): a break meanwhile
    // ends the chains for a moment, and on a noisy line that would put off the restart for as
    // long as the noise goes on.
    if (frame || frames_.locked() || (!doubting_ && !frames_.inDoubt())) {
        doubtHandled();
    } else if (!doubting_) {
        doubting_ = true;
        doubtClock_.start();
    } else if (doubtClock_.elapsed() >= kDoubtRestartMs) {
        doubtLasted_ = true;
    }
    return frame;
}

LinkReceiver::Run LinkReceiver::run(ReceiveState state, QByteArray &block)
{
    state_ = state;
    const bool stream = stateKind(state) == StateKind::Streaming;
    handling_ = true;
    ReceiveDispatcher::Heard heard = ReceiveDispatcher::Heard::Nothing;
    try {
        heard = dispatcher_.dispatch(state_, block);
    } catch (const RunFailure &) {
        // The program's own failure: the handler's step ended at the failing value.
        handling_ = false;
        return Run::Failed;
    } catch (const std::exception &e) {
        // Anything else is a fault of the program's: said in the debug output, the block ends here.
        qWarning("EcuLink: the handler of receive state %s failed: %s", state.name().constData(), e.what());
        handling_ = false;
        return Run::Failed;
    }
    handling_ = false;
    return stream || heard == ReceiveDispatcher::Heard::Answer ? Run::Answered : Run::Nothing;
}
