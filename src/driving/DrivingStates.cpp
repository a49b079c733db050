#include "driving/DrivingStates.h"

#include "common/SharedData.h"
#include "display/FrameDecoding.h"
#include "driving/SpeedFrame.h"
#include "link/UnitIdentification.h"

DrivingStates::DrivingStates(EcuLink &link, MainView &view, WindowHost &host)
    : link_(link), view_(view), host_(host)
{
    ReceiveDispatcher &d = link_.dispatcher();
    link_.setStateKind({5, 163}, EcuLink::StateKind::Streaming);
    link_.setStateKind({125, 161}, EcuLink::StateKind::Argument);

    // Speed trial: the speed register alone, frames of three bytes read two at a time.
    d.setHandler(124, [this](QByteArray &block) {
        if (!EcuLink::echoFound(block, 0xCF))
            return;
        if (!open(kTrialWindow)) {
            // Nobody to time the runs: back to the idle stream.
            link_.returnToIdle();
            return;
        }
        ident::disableECMbtns(view_);
        link_.sendData(0x5A, 125, 1);
    });
    d.setHandler(125, [this](QByteArray &block) {
        if (EcuLink::echoFound(block, 0xA5))
            link_.sendData(0x0B, 126, 1);
    });
    d.setHandler(126, [this](QByteArray &block) {
        if (EcuLink::echoFound(block, 0x0B))
            link_.sendData(0xF0, 5, 6);
    });
    d.setHandler(5, [this](QByteArray &block) {
        driving::getSpeedData(block);
        withWindow<SpeedTrialView>(host_, kTrialWindow,
                                   [](SpeedTrialView &w) { w.checkSpeed(shared().ParamValues[6]); });
        link_.setProgBar();
    });

    // Trip computer: the request list 00 01 14 15 0B, frames of seven bytes read two at a time.
    d.setHandler(160, [this](QByteArray &block) {
        if (!EcuLink::echoFound(block, 0xCF))
            return;
        if (!open(kTripWindow)) {
            link_.returnToIdle();
            return;
        }
        ident::disableECMbtns(view_);
        link_.Counter = 0;
        link_.sendData(0x5A, 161, 1);
    });
    d.setHandler(161, [this](QByteArray &block) {
        const auto &list = shared().ReqRegs;
        if (EcuLink::echoFound(block, 0xA5) && link_.Counter < list.size())
            link_.sendData(list[link_.Counter], 162, 1);
    });
    d.setHandler(162, [this](QByteArray &block) {
        const auto &list = shared().ReqRegs;
        if (link_.Counter >= list.size() || !EcuLink::echoFound(block, list[link_.Counter]))
            return;
        if (std::size_t(link_.Counter) + 1 < list.size()) {
            ++link_.Counter;
            link_.sendData(0x5A, 161, 1);
        } else {
            link_.sendData(0xF0, 163, 14);
        }
    });
    // A block without a frame still makes a sample: the previous values over the new time.
    d.setHandler(163, [this](QByteArray &block) {
        decoding::getTripData(block);
        withWindow<TripView>(host_, kTripWindow, [](TripView &w) { w.setTripDisplay(); });
        link_.setProgBar();
    });
}

bool DrivingStates::open(const QString &name)
{
    host_.showWindow(name);
    return host_.findWindow(name) != nullptr;
}
