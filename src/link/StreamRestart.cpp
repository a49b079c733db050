#include "link/EcuLink.h"

// Starting a stream afresh. The reader hands nothing on while two chains of headers hold
// (0xFF and the count in the data), and on a line whose values stand still that doubt
// lasts. After about a second of it the link stops the stream and sends the request that
// started it again, byte by byte, each after its answer as the chain sent it; the first
// frame of the new stream begins right after 0xF0, so its grid is certain. A break whose
// doubt ends by itself (a chain breaks, the values move) starts nothing afresh.

void EcuLink::registerRestartStates()
{
    dispatcher_.setHandler(kRestartStopped, [this](QByteArray &block) {
        if (!echoFound(block, 0xCF))
            return;
        requestAt_ = 0;
        sendRequestByte();
    });
    dispatcher_.setHandler(kRestartRequest, [this](QByteArray &block) {
        if (requestAt_ >= streamRequest_.size())
            return;
        const RequestByte &sent = streamRequest_[requestAt_];
        const std::uint8_t answer = sent.argument ? sent.byte : std::uint8_t(0xFF - sent.byte);
        if (!echoFound(block, answer) && !(sent.anyAnswer && !block.isEmpty()))
            return;
        ++requestAt_;
        sendRequestByte();
    });
}

void EcuLink::noteRequest(std::uint8_t byte, const std::vector<std::uint8_t> &arguments, int state, int threshold)
{
    if (byte == 0x30)
        return; // write() forgets the request at every stop
    if (byte == 0xF0) {
        streamRequest_ = request_;
        streamState_ = state;
        streamThreshold_ = threshold;
        return;
    }
    const bool argument = expect_.waits() == UnitExpectation::Waits::Argument;
    request_.push_back({byte, arguments, argument, argument && expect_.command() == 0x0A});
}

std::optional<QByteArray> EcuLink::streamFrame(const QByteArray &block, int expectedCount, int maxCount)
{
    auto frame = frames_.take(block, expectedCount, maxCount, tailQuiet_);
    streamWatch_.blockRead(frame.has_value());
    watchDoubt();
    return frame;
}

void EcuLink::watchDoubt()
{
    if (!frames_.inDoubt()) {
        doubting_ = false;
        return;
    }
    if (!doubting_) {
        doubting_ = true;
        doubtClock_.start();
        return;
    }
    if (doubtClock_.elapsed() >= kDoubtRestartMs)
        restartStream();
}

void EcuLink::restartStream()
{
    doubting_ = false;
    // Only the stream whose request the link saw, while nothing else is under way.
    if (state_ != streamState_ || ending() || refusesWindows() || !port_.isOpen())
        return;
    ++streamRestarts_;
    stopStream(kRestartStopped);
}

void EcuLink::sendRequestByte()
{
    if (requestAt_ >= streamRequest_.size()) {
        sendData(0xF0, std::uint8_t(streamState_), std::uint8_t(streamThreshold_));
        return;
    }
    const RequestByte &next = streamRequest_[requestAt_];
    sendData(next.byte, kRestartRequest, 1, next.arguments);
}
