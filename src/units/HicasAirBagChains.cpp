#include "units/HicasAirBagChains.h"

#include "common/SharedData.h"
#include "lang/Texts.h"

#include <algorithm>

HicasAirBagChains::HicasAirBagChains(EcuLink &link, WindowHost &host) : link_(link), host_(host)
{
    using C = HicasAirBagChains;
    ReceiveDispatcher &d = link_.dispatcher();
    link_.setStateKind({kHicasCodes, kHicasCleared, kHicasDisplay, kHicasLogging, kHicasTestStream, kAirBagCodes,
                        kAirBagCleared, kAirBagPastCodes, kDiscNo},
                       EcuLink::StateKind::Streaming);
    link_.setStateKind({kHicasStopped}, EcuLink::StateKind::Resting);
    // The last frame before a pause is shown and logged, not left short of the threshold.
    link_.readTailsIn({kHicasDisplay, kHicasLogging});

    onEach(kHicasCodesStop, 0xCF, &C::SelfDiagHICAS1);
    onEach(kHicasCodesCommand, 0x2E, &C::iniSelfDiagHICASstart);
    onCodeFrames(kHicasCodes, &units::getSelfDiagDataHICAS, kSelfDiagHICAS);

    onEach(kHicasClearStop, 0xCF, &C::ClearDiagHICAS1);
    onClearReply(kHicasClearCommand, &C::ClearDiagHICASstart, kSelfDiagHICAS);
    // After the clear the unit's frames are not read.
    d.setHandler(kHicasCleared, [this](QByteArray &) { link_.setProgBar(); });

    onEach(kHicasDisplayStop, 0xCF, &C::DataDispHICAS1);
    onEach(kHicasDisplayCommand, 0x60, &C::iniDataDispHICASstart);
    // Every block refreshes the display (the values stand as they were without a
    // whole frame); a log record is written only for a whole frame.
    d.setHandler(kHicasDisplay, [this](QByteArray &block) {
        // Frames on the stream's own grid: a speed or angle byte 0xFF never shifts them.
        const auto whole = link_.streamFrame(block);
        const bool frame = whole && units::decodeHicasFrame(*whole);
        showHicasFrame();
        if (frame && shared().DataLogHICAS)
            withWindow<DataLogWriter>(host_, kDataLogHICAS, [](DataLogWriter &w) { w.saveLogData(); });
        if (shared().ActTestHICAS)
            withWindow<SimulatedDriveView>(host_, kActiveTestHICAS,
                                           [](SimulatedDriveView &w) { w.enableSimulatedDrive(); });
        link_.setProgBar();
    });

    onEach(kHicasLogStop, 0xCF, &C::DataLogHICAS1);
    onEach(kHicasLogCommand, 0x60, &C::iniDataLogHICASstart);
    d.setHandler(kHicasLogging, [this](QByteArray &block) {
        const auto whole = link_.streamFrame(block);
        if (whole && units::decodeHicasFrame(*whole))
            withWindow<DataLogWriter>(host_, kDataLogHICAS, [](DataLogWriter &w) { w.saveLogData(); });
        link_.setProgBar();
    });

    // The link rests here until another step is sent.
    d.setHandler(kHicasStopped, [this](QByteArray &) { link_.setProgBar(); });

    onEach(kHicasTestStop, 0xCF, &C::ActTestHICAS1);
    onEach(kHicasTestCommand, 0xF5, &C::ActTestHICAS2);
    onEach(kHicasTestRegister, 0x01, &C::ActTestHICAS3);
    d.setHandler(kHicasTestValue, [this](QByteArray &block) {
        if (EcuLink::echoFound(block, 0x01)) {
            // Started from a running display: back to its stream instead of the test stream.
            if (shared().ActTestHICAS)
                DataDispHICAS1();
            else
                ActTestHICASstart();
        }
        link_.setProgBar();
    });
    d.setHandler(kHicasTestStream, [this](QByteArray &block) {
        const QByteArray head = block.left(4);
        if (head.contains(char(0xFF)))
            withWindow<SimulatedDriveView>(host_, kActiveTestHICAS,
                                           [](SimulatedDriveView &w) { w.enableSimulatedDrive(); });
        link_.setProgBar();
    });

    onEach(kAirBagCodesStop, 0xCF, &C::SelfDiagAirBag1);
    onEach(kAirBagCodesCommand, 0x2E, &C::iniSelfDiagAirBagstart);
    onCodeFrames(kAirBagCodes, &units::getSelfDiagDataAirBag, kSelfDiagAirBag);

    onEach(kAirBagClearStop, 0xCF, &C::ClearDiagAirBag1);
    onClearReply(kAirBagClearCommand, &C::ClearDiagAirBagstart, kSelfDiagAirBag);
    d.setHandler(kAirBagCleared, [this](QByteArray &) { link_.setProgBar(); });

    onEach(kAirBagPastStop, 0xCF, &C::SelfDiagAirBagPast1);
    onEach(kAirBagPastCommand, 0xA5, &C::SelfDiagAirBagPast2);
    onEach(kAirBagPastRegister, 0xAB, &C::iniSelfDiagAirBagPaststart);
    onCodeFrames(kAirBagPastCodes, &units::getSelfDiagDataAirBagPast, kSelfDiagAirBagPast);

    onEach(kDiscNoStop, 0xCF, &C::DiscNoAirBag1);
    onEach(kDiscNoCommand, 0xA5, &C::DiscNoAirBag2);
    onEach(kDiscNoRegister, 0xAC, &C::iniDiscNoAirBagstart);
    d.setHandler(kDiscNo, [this](QByteArray &block) {
        const auto frame = link_.streamFrame(block);
        if (const auto discNo = frame ? units::getDiscNoAirBag(*frame) : std::nullopt)
            withWindow<DiscNoView>(host_, kDiscNoAirBag, [&](DiscNoView &w) { w.displayDiscNo(*discNo); });
        link_.setProgBar();
    });
}

void HicasAirBagChains::step(std::int16_t state, int threshold, std::uint8_t byte, std::vector<std::uint8_t> arguments)
{
    // A stop is answered only once the stream has really stopped; every other byte
    // goes through the link, which holds back a command while a chain is ending.
    if (byte == 0x30)
        return link_.stopStream(state);
    link_.sendData(byte, std::uint8_t(state), std::uint8_t(threshold > 0 ? threshold : link_.port().rThreshold()),
                   std::move(arguments));
}

void HicasAirBagChains::onEach(int state, std::uint8_t awaited, void (HicasAirBagChains::*next)())
{
    link_.dispatcher().setHandler(state, [this, awaited, next](QByteArray &block) {
        // One step per block: a duplicated echo must not send the next command twice.
        if (EcuLink::echoFound(block, awaited))
            (this->*next)();
        link_.setProgBar();
    });
}

void HicasAirBagChains::onClearReply(int state, void (HicasAirBagChains::*next)(), const QString &window)
{
    link_.dispatcher().setHandler(state, [this, next, window](QByteArray &block) {
        clearAnswered_ = true;
        // A stale byte beside the 0x3E is no failure: only a block without it is.
        if (EcuLink::echoFound(block, 0x3E))
            (this->*next)();
        else
            withWindow<UnitCodesView>(host_, window,
                                      [](UnitCodesView &w) { w.insertLine(langText(texts::ClearDiagFailed)); });
        link_.setProgBar();
    });
}

void HicasAirBagChains::onCodeFrames(int state, bool (*decode)(const QByteArray &, units::DiagBuffer &),
                                     const QString &window)
{
    link_.dispatcher().setHandler(state, [this, decode, window](QByteArray &block) {
        // A frame longer than a block (26 HICAS pairs, 51 air-bag codes) is taken
        // across blocks; until one is whole, the list stays as the last frame wrote it.
        const auto frame = link_.streamFrame(block);
        if (frame && decode(*frame, link_.diagData))
            withWindow<UnitCodesView>(host_, window, [this](UnitCodesView &w) { w.displayCodes(link_.diagData); });
        link_.setProgBar();
    });
}

void HicasAirBagChains::showHicasFrame()
{
    const QString &window =
        !displayWindow_.isEmpty() ? displayWindow_ : (shared().Modern ? kDataDisplayHICASmodern : kDataDisplayHICAS);
    withWindow<LiveDisplay>(host_, window, [](LiveDisplay &w) { w.setDataDisplay(); });
}

void HicasAirBagChains::stopDataSelfDiagHICAS() { step(kHicasCodesStop, 1, 0x30); }
void HicasAirBagChains::SelfDiagHICAS1() { step(kHicasCodesCommand, -1, 0xD1); }
void HicasAirBagChains::iniSelfDiagHICASstart() { step(kHicasCodes, 30, 0xF0); }

void HicasAirBagChains::StopDataClearDiagHICAS()
{
    clearAnswered_ = false;
    clearSent_ = false;
    step(kHicasClearStop, 1, 0x30);
}
void HicasAirBagChains::ClearDiagHICAS1() { sendClear(kHicasClearCommand); }
void HicasAirBagChains::ClearDiagHICASstart() { step(kHicasCleared, 50, 0xF0); }

void HicasAirBagChains::stopDataDataDispHICAS() { step(kHicasDisplayStop, 1, 0x30); }
void HicasAirBagChains::DataDispHICAS1() { step(kHicasDisplayCommand, -1, 0x9F); }
void HicasAirBagChains::iniDataDispHICASstart() { step(kHicasDisplay, 22, 0xF0); }

void HicasAirBagChains::stopDataDataLogHICAS() { step(kHicasLogStop, 1, 0x30); }
void HicasAirBagChains::DataLogHICAS1() { step(kHicasLogCommand, 1, 0x9F); }
void HicasAirBagChains::iniDataLogHICASstart() { step(kHicasLogging, 22, 0xF0); }

void HicasAirBagChains::stopDataHICAS() { step(kHicasStopped, 1, 0x30); }

void HicasAirBagChains::stopDataActTestHICAS() { step(kHicasTestStop, 1, 0x30); }
void HicasAirBagChains::ActTestHICAS1() { step(kHicasTestCommand, -1, 0x0A, {0x01, 0x01}); }
void HicasAirBagChains::ActTestHICAS2() { step(kHicasTestRegister, -1, 0x01); }
void HicasAirBagChains::ActTestHICAS3() { step(kHicasTestValue, -1, 0x01); }
void HicasAirBagChains::ActTestHICASstart() { step(kHicasTestStream, 6, 0xF0); }

void HicasAirBagChains::stopDataSelfDiagAirBag() { step(kAirBagCodesStop, 1, 0x30); }
void HicasAirBagChains::SelfDiagAirBag1() { step(kAirBagCodesCommand, -1, 0xD1); }
void HicasAirBagChains::iniSelfDiagAirBagstart() { step(kAirBagCodes, 30, 0xF0); }

void HicasAirBagChains::StopDataClearDiagAirBag()
{
    clearAnswered_ = false;
    clearSent_ = false;
    step(kAirBagClearStop, 1, 0x30);
}
void HicasAirBagChains::ClearDiagAirBag1() { sendClear(kAirBagClearCommand); }

void HicasAirBagChains::sendClear(std::int16_t state)
{
    // An ending chain holds the command back; a closed port sends nothing.
    const bool goesOut = !link_.ending() && link_.port().portOpen();
    step(state, -1, 0xC1);
    clearSent_ = goesOut && link_.state() == state;
}
void HicasAirBagChains::ClearDiagAirBagstart() { step(kAirBagCleared, 50, 0xF0); }

void HicasAirBagChains::stopDataSelfDiagAirBagPast() { step(kAirBagPastStop, 1, 0x30); }
void HicasAirBagChains::SelfDiagAirBagPast1() { step(kAirBagPastCommand, -1, 0x5A, {0xAB}); }
void HicasAirBagChains::SelfDiagAirBagPast2() { step(kAirBagPastRegister, -1, 0xAB); }
void HicasAirBagChains::iniSelfDiagAirBagPaststart() { step(kAirBagPastCodes, 54, 0xF0); }

void HicasAirBagChains::stopDataDiscNoAirBag() { step(kDiscNoStop, 1, 0x30); }
void HicasAirBagChains::DiscNoAirBag1() { step(kDiscNoCommand, -1, 0x5A, {0xAC}); }
void HicasAirBagChains::DiscNoAirBag2() { step(kDiscNoRegister, -1, 0xAC); }
void HicasAirBagChains::iniDiscNoAirBagstart() { step(kDiscNo, 9, 0xF0); }
