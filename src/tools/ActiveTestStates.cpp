#include "tools/ActiveTestStates.h"

#include "platform/Convert.h"
#include "params/SharedData.h"
#include "params/StreamSelection.h"
#include "display/LiveDataStates.h"
#include "display/RequestList.h"


namespace {

// The entry at the list index, or nothing when the list is shorter (never index past it).
std::optional<std::uint8_t> entry(const ChainExchange &link)
{
    const auto &list = link.chain().requestList();
    if (std::size_t(link.chain().listIndex()) < list.size())
        return list[link.chain().listIndex()];
    return std::nullopt;
}

bool last(const ChainExchange &link) { return std::size_t(link.chain().listIndex()) + 1 >= link.chain().requestList().size(); }

} // namespace

ActiveTestStates::ActiveTestStates(ChainExchange &link, MainView &view, ActiveTestWindows windows)
    : link_(link), view_(view), windows_(std::move(windows))
{
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    d.setHandler(kTestEntry, [this](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        link_.chain().setListIndex(0);
        // The test's code and value, the user's own, are the only bytes that may follow 0x0A.
        const auto &list = link_.chain().requestList();
        if (list.size() >= 2)
            link_.sendData(0x0A, kTestCommand, 1, {list[0], list[1]});
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(kTestCommand, [this](QByteArray &) {
        if (!link_.answerHeard(0xF5))
            return ChainExchange::Heard::Nothing;
        if (const auto code = entry(link_))
            link_.sendData(*code, kTestBytes, 1);
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(kTestBytes, [this](QByteArray &) {
        // Only the answer where it stands counts: a doubled echo of the code is no answer to
        // the value, and a repeated answer of 0x0A says nothing of the code.
        const auto answer = link_.answerInBlock();
        if (!answer)
            return ChainExchange::Heard::Nothing;
        if (last(link_)) {
            // The value's answer: the test runs; the display list follows.
            requestDisplayList();
            return ChainExchange::Heard::Answer;
        }
        // The value only on the code's own echo: a unit that refused the code would take
        // the value for a command (a value 0xC1 would clear its codes).
        if (const auto code = entry(link_); code && *answer == *code) {
            releaseValue();
            return ChainExchange::Heard::Answer;
        }
        // Another answer than the code's: the unit may have refused it. The link completes the
        // exchange the safe way (the user's value only where no command byte), then the list.
        link_.abandonChain([this] { requestDisplayList(); });
        return ChainExchange::Heard::Nothing;
    });
    d.setHandler(kListCommand, [this](QByteArray &) {
        if (!link_.answerHeard(0xA5))
            return ChainExchange::Heard::Nothing;
        if (const auto reg = entry(link_))
            link_.sendData(*reg, kListEcho, 1);
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(kListEcho, [this](QByteArray &) {
        const auto reg = entry(link_);
        if (!reg || !link_.answerHeard(*reg))
            return ChainExchange::Heard::Nothing;
        if (!last(link_)) {
            link_.chain().setListIndex(link_.chain().listIndex() + 1);
            link_.sendData(0x5A, kListCommand, 1, {link_.chain().requestList()[link_.chain().listIndex()]});
            return ChainExchange::Heard::Answer;
        }
        const auto threshold = convert::roundToByte(double((view_.streamSelection().frameLength() + 2) * 2)).value_or(255);
        // Back to the display's stream, with logging when a logging window took it before.
        const ReceiveState resume = !windows_.displayShown() ? ReceiveState(ChainExchange::kStopped)
                                    : windows_.loggingShown()
                                        ? ReceiveState(LiveDataStates::kShowingAndLogging)
                                        : ReceiveState(LiveDataStates::kShowing);
        link_.sendData(0xF0, resume, threshold);
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(kStopEntry, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0xCF);
        if (answered)
            requestDisplayList();
        return ChainExchange::heard(answered);
    });
}

bool ActiveTestStates::releaseValue()
{
    if (last(link_))
        return false;
    const std::uint8_t at = link_.chain().listIndex();
    // Sent before the list index moves on: the state still counts as the code's, so an ending chain lets the value go.
    link_.sendData(link_.chain().requestList()[std::size_t(at) + 1], kTestBytes, 1);
    link_.chain().setListIndex(std::uint8_t(at + 1));
    return true;
}

void ActiveTestStates::requestDisplayList()
{
    if (!requests::iniFullData(link_, view_.gaugeSelections(), view_.streamSelection(), view_.liveValues()) || link_.chain().requestList().empty()) {
        // No valid display list: nothing to stream. The link waits stopped;
        // STOP or closing the window still ends the test with 0x30.
        link_.setState(ChainExchange::kStopped);
        return;
    }
    link_.chain().setListIndex(0);
    link_.sendData(0x5A, kListCommand, 1, {link_.chain().requestList().front()});
}
