#include "link/LinkReceiver.h"

#include <exception>

namespace {
// Set by echoFound while a handler runs: the handler recognised the answer it awaited.
bool g_answerSeen = false;
} // namespace

LinkReceiver::LinkReceiver() = default;

void LinkReceiver::setStateKind(std::initializer_list<int> states, StateKind kind)
{
    for (int state : states)
        kinds_[state] = kind;
}

LinkReceiver::StateKind LinkReceiver::stateKind(int state) const
{
    const auto it = kinds_.find(state);
    return it == kinds_.end() ? StateKind::Awaiting : it->second;
}

void LinkReceiver::streamStarted()
{
    frames_.restart();
    streamWatch_.streamStarted();
}

std::optional<QByteArray> LinkReceiver::streamFrame(const QByteArray &block, int expectedCount, int maxCount,
                                                    bool tailQuiet)
{
    auto frame = frames_.take(block, expectedCount, maxCount, tailQuiet);
    streamWatch_.blockRead(frame.has_value());
    return frame;
}

LinkReceiver::Run LinkReceiver::run(int state, QByteArray &block)
{
    state_ = std::int16_t(state);
    const bool stream = stateKind(state) == StateKind::Streaming;
    handling_ = true;
    g_answerSeen = false;
    try {
        dispatcher_.dispatch(state_, block);
    } catch (const std::exception &) {
        handling_ = false;
        g_answerSeen = false;
        return Run::Failed;
    }
    handling_ = false;
    const bool answered = stream || g_answerSeen;
    g_answerSeen = false;
    return answered ? Run::Answered : Run::Nothing;
}

bool LinkReceiver::echoFound(const QByteArray &block, std::uint8_t expected)
{
    const bool found = block.contains(char(expected));
    g_answerSeen = g_answerSeen || found;
    return found;
}
