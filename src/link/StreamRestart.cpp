/*
 * Stops a stream in doubt and asks for it again, driven by the unit's answers. restart() sends the
 * stop, whose answer sets next_ to 0 and sends the first byte; each further answer advances next_
 * and sends the following one. After the last byte, 0xF0 goes out with the stream's own state and
 * threshold.
 */
#include "link/StreamRestart.h"

#include "link/LinkExchange.h"
#include "link/LinkPort.h"
#include "link/LinkReceiver.h"
#include "link/StreamRequest.h"

StreamRestart::StreamRestart(LinkExchange &exchange, LinkReceiver &receiver, LinkPort &port)
    : exchange_(exchange), receiver_(receiver), port_(port)
{
    receiver_.dispatcher().setHandler(StreamRequest::kRestartStopped, [this](QByteArray &) {
        // Only a stream whose request the link saw is started afresh.
        if (!exchange_.streamRequest().state() || !exchange_.answerHeard(0xCF))
            return ReceiveDispatcher::Heard::Nothing;
        next_ = 0;
        sendNext();
        return ReceiveDispatcher::Heard::Answer;
    });
    receiver_.dispatcher().setHandler(StreamRequest::kRestartRequest, [this](QByteArray &) {
        const auto &request = exchange_.streamRequest().bytes();
        if (!exchange_.streamRequest().state() || next_ >= request.size())
            return ReceiveDispatcher::Heard::Nothing;
        const StreamRequest::Byte &sent = request[next_];
        // An argument is answered by itself, another byte by its complement: 0x5A by 0xA5.
        const std::uint8_t answer = sent.argument ? sent.byte : std::uint8_t(0xFF - sent.byte);
        const auto heard = exchange_.answerInBlock();
        if (heard != answer && !(sent.anyAnswer && heard))
            return ReceiveDispatcher::Heard::Nothing;
        ++next_;
        sendNext();
        return ReceiveDispatcher::Heard::Answer;
    });
}

void StreamRestart::restart()
{
    // Comes before the checks, so the receiver is told even when no restart follows.
    receiver_.doubtHandled();
    if (receiver_.state() != exchange_.streamRequest().state() || exchange_.ending() || !exchange_.acceptsWindows()
        || !port_.isOpen())
        return;
    StreamWatch &watch = receiver_.streamWatch();
    // After 0, 1 or 2 restarts without a frame another is tried; at 3 the stream is given up.
    if (watch.restartsWithoutFrame() >= kRestartsWithoutFrame) {
        // Starting afresh has not helped: the line is told unreadable, once.
        if (!watch.unreadable())
            watch.restartsGaveUp();
        return;
    }
    ++restarts_;
    exchange_.stopStream(StreamRequest::kRestartStopped, {});
}

void StreamRestart::sendNext()
{
    const StreamRequest &request = exchange_.streamRequest();
    // A request without noted bytes gets here straight from the stop's answer.
    if (next_ >= request.bytes().size()) {
        // Set only around this send, so that the repeated 0xF0 can be told from a new stream's.
        receiver_.setRestarting(true);
        exchange_.sendData(0xF0, *request.state(), std::uint8_t(request.threshold()), {});
        receiver_.setRestarting(false);
        return;
    }
    const StreamRequest::Byte &next = request.bytes()[next_];
    exchange_.sendData(next.byte, StreamRequest::kRestartRequest, 1, next.arguments);
}
