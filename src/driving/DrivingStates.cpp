#include "driving/DrivingStates.h"

#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "display/FrameDecoding.h"
#include "driving/SpeedFrame.h"
#include "link/UnitIdentification.h"

DrivingStates::DrivingStates(ChainExchange &link, MainView &view, DrivingWindows windows)
    : link_(link), view_(view), windows_(std::move(windows))
{
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    link_.receiveStates().setStateKind({kTrialStream, kTripStream}, ChainExchange::StateKind::Streaming);

    // Speed trial: the speed register alone, frames of three bytes read two at a time.
    d.setHandler(kTrialEntry, [this](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        if (!windows_.trial.show()) {
            // Nobody to time the runs: back to the idle stream.
            link_.returnToIdle();
            return ChainExchange::Heard::Answer;
        }
        ident::disableEngineFunctions(view_);
        link_.sendData(0x5A, kTrialCommand, 1, {0x0B});
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(kTrialCommand, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0xA5);
        if (answered)
            link_.sendData(0x0B, kTrialEcho, 1);
        return ChainExchange::heard(answered);
    });
    d.setHandler(kTrialEcho, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0x0B);
        if (answered)
            link_.sendData(0xF0, kTrialStream, 6);
        return ChainExchange::heard(answered);
    });
    d.setHandler(kTrialStream, [this](QByteArray &block) {
        // Only a frame of this stream times the runs: a block without one leaves the speed
        // that some other stream left behind.
        if (const auto frame = link_.streamFrame(block, 1)) {
            driving::takeSpeedFrame(*frame, view_.liveValues(), view_.preferences());
            windows_.trial.with([this](SpeedTrialView &w) { w.checkSpeed(view_.liveValues().value(6)); });
        }
        link_.stepProgress();
    });

    // Trip computer: the request list 00 01 14 15 0B, frames of seven bytes read two at a time.
    d.setHandler(kTripEntry, [this](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        if (!windows_.trip.show()) {
            link_.returnToIdle();
            return ChainExchange::Heard::Answer;
        }
        ident::disableEngineFunctions(view_);
        link_.chain().setListIndex(0);
        if (!link_.chain().requestList().empty())
            link_.sendData(0x5A, kTripCommand, 1, {link_.chain().requestList().front()});
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(kTripCommand, [this](QByteArray &) {
        const auto &list = link_.chain().requestList();
        const bool answered = link_.answerHeard(0xA5);
        if (answered && link_.chain().listIndex() < list.size())
            link_.sendData(list[link_.chain().listIndex()], kTripEcho, 1);
        return ChainExchange::heard(answered);
    });
    d.setHandler(kTripEcho, [this](QByteArray &) {
        const auto &list = link_.chain().requestList();
        if (link_.chain().listIndex() >= list.size() || !link_.answerHeard(list[link_.chain().listIndex()]))
            return ChainExchange::Heard::Nothing;
        if (std::size_t(link_.chain().listIndex()) + 1 < list.size()) {
            link_.chain().setListIndex(link_.chain().listIndex() + 1);
            link_.sendData(0x5A, kTripCommand, 1, {list[link_.chain().listIndex()]});
        } else {
            link_.sendData(0xF0, kTripStream, 14);
        }
        return ChainExchange::Heard::Answer;
    });
    // A block without a frame still makes a sample: the previous values over the new time.
    d.setHandler(kTripStream, [this](QByteArray &block) {
        if (const auto frame = link_.streamFrame(block, 5))
            decoding::getTripData(*frame, view_.liveValues(), view_.preferences());
        windows_.trip.with([](TripView &w) { w.setTripDisplay(); });
        link_.stepProgress();
    });
}
