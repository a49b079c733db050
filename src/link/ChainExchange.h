#pragma once
#include "link/ChainContext.h"
#include "link/ChainControl.h"
#include "link/ReceiveDispatcher.h"
#include "link/ReceiveStates.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

// A command chain's exchange with its unit: its receive states, the bytes it sends, the answers
// and frames it reads, its end and its scratch data. Only one chain runs at a time.
class ChainExchange : public ChainControl {
public:
    using StateKind = ReceiveStates::StateKind;
    using Heard = ReceiveDispatcher::Heard;
    static Heard heard(bool answer) { return ReceiveDispatcher::heard(answer); }

    // Where the chain declares its states, once, when it is built.
    virtual ReceiveStates &receiveStates() = 0;
    // What the chain keeps between its states (request list, where it stands in it, codes).
    virtual ChainContext &chain() = 0;
    virtual const ChainContext &chain() const = 0;
    virtual void setState(ReceiveState state) = 0;
    // The receive threshold the port runs on.
    virtual int readThreshold() const = 0;

    // Threshold, read length 0, state, then the one byte. A command that takes arguments
    // names them (the user's register, address bytes, test code and value): they are the
    // only bytes that may follow it. During a stop or an end the byte waits until the link
    // is at rest; while Connect or a close hands the link over, a window's byte is refused.
    virtual void sendData(std::uint8_t commandByte, ReceiveState nextState, std::uint8_t threshold,
                          std::vector<std::uint8_t> arguments = {}) = 0;
    // Whether the block in hand brought `expected` as the answer to the last byte sent. An answer
    // stands where the unit expectation takes it: the first byte after the write, a repeat of
    // the answer before skipped; a stream's stop is answered once the link has seen it stop. A
    // handler that heard the answer it awaited says so in its return (Heard::Answer), which
    // ends the wait for it.
    virtual bool answerHeard(std::uint8_t expected) const = 0;
    // The answer to the last byte sent, whatever it is, when the block in hand brought one.
    virtual std::optional<std::uint8_t> answerInBlock() const = 0;
    // The stream's frames across blocks: the last whole frame the block proved.
    // Every 0xF0 starts a new stream, so nothing of an earlier one is kept. Where the
    // reader stays in doubt about the unit's grid for a second (two chains of headers
    // hold), the link starts the stream afresh: its stop, then the same request, whose
    // stream's first frame is certain.
    virtual std::optional<QByteArray> streamFrame(const QByteArray &block, int expectedCount = -1,
                                                  int maxCount = 255) = 0;
    // The idle stream again: stop, then the part-number stream.
    void returnToIdle() { stopStream(kIdleEntry); }
    // Leaves a chain that broke (a missing or wrong echo): ends it as endChain does, the stop
    // repeated until the unit answers it as a stop; then `then`.
    virtual void abandonChain(std::function<void()> then = {}) = 0;
    // True while Connect or a close takes the link over: a window's request is refused.
    virtual bool handingOver() const = 0;

    // The activity bar's step.
    virtual void stepProgress() = 0;
    // The request-list record, when the debug log is open.
    virtual void recordRequestList(const std::vector<std::uint8_t> &list) = 0;
};
