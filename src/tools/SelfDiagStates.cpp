/*
 * Drives the fault-code chain by registering one handler for each receive state on the link's
 * dispatcher. An entry or command state checks the expected answer byte, sends the next command
 * and names the state that takes its reply. Reading runs from the entry through the 0xD1 echo into
 * a stream of code blocks, while clearing runs through its own two states and then joins the read
 * entry again. The handlers capture this object, so it must outlive their use by the dispatcher.
 */
#include "tools/SelfDiagStates.h"

#include "link/UnitIdentification.h"
#include "tools/FaultCodes.h"

SelfDiagStates::SelfDiagStates(ChainExchange &link, MainView &view, ChainWindow<SelfDiagView> window)
    : link_(link), view_(view), window_(std::move(window))
{
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    link_.receiveStates().setStateKind({kCodes, kCleared}, ChainExchange::StateKind::Streaming);
    d.setHandler(kReadEntry, [this](QByteArray &) {
        // Until 0xCF is heard no window is opened and no command is sent.
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        if (!window_.show()) {
            // No window to list the codes in: back to the idle stream instead of streaming for nobody.
            link_.returnToIdle();
            return ChainExchange::Heard::Answer;
        }
        ident::disableEngineFunctions(view_);
        link_.sendData(0xD1, kReadCommand, 1);
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(kReadCommand, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0x2E);
        if (answered) {
            // The watch is reset before the stream is requested, so that its count belongs to this
            // stream alone.
            codeList_.streamStarted();
            link_.sendData(0xF0, kCodes, 100);
        }
        return ChainExchange::heard(answered);
    });
    d.setHandler(kCodes, [this](QByteArray &block) {
        // A frame longer than a block is taken across blocks.
        const auto frame = link_.streamFrame(block);
        // A block that completes no frame counts as not listed, and its size goes to the watch,
        // which decides when the list is unreadable.
        const bool listed = frame && faults::getSelfDiagData(*frame, link_.chain().codeBuffer());
        if (listed) {
            codeList_.listed();
            window_.with([this](SelfDiagView &w) { w.displayCodes(link_.chain().codeBuffer()); });
        } else if (codeList_.unreadableAfter(block.size())) {
            window_.with([](SelfDiagView &w) { w.showListUnreadable(); });
        }
        link_.stepProgress();
    });
    d.setHandler(kClearEntry, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0xCF);
        if (answered)
            link_.sendData(0xC1, kClearCommand, 1);
        return ChainExchange::heard(answered);
    });
    d.setHandler(kClearCommand, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0x3E);
        if (answered)
            link_.sendData(0xF0, kCleared, 200);
        return ChainExchange::heard(answered);
    });
    // The block after the clear is not read, whatever it holds.
    d.setHandler(kCleared, [this](QByteArray &) {
        window_.with([](SelfDiagView &w) { w.EraseOldCodes(); });
        // The read entry follows the clear, so the window soon lists what the unit still holds.
        link_.stopStream(kReadEntry);
    });
}
