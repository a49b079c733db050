#include "units/HicasAirBagChains.h"

#include "params/UserPreferences.h"
#include "lang/Texts.h"

#include <algorithm>

HicasAirBagChains::HicasAirBagChains(ChainExchange &link, UnitWindows windows, const RunState &run, const UserPreferences &prefs)
    : link_(link), windows_(std::move(windows)), run_(run), prefs_(prefs)
{
    using C = HicasAirBagChains;
    ReceiveStates &states = link_.receiveStates();
    states.setStateKind({kHicasCodes, kHicasCleared, kHicasDisplay, kHicasLogging, kHicasTestStream, kAirBagCodes,
                         kAirBagCleared, kAirBagPastCodes, kDiscNo},
                        ChainExchange::StateKind::Streaming);
    states.setStateKind({kHicasStopped}, ChainExchange::StateKind::Resting);
    // The last frame before a pause is shown and logged, not left short of the threshold.
    states.readTailsIn({kHicasDisplay, kHicasLogging});
    ReceiveDispatcher &d = states.dispatcher();

    onEach(kHicasCodesStop, 0xCF, &C::requestHicasCodes);
    onEach(kHicasCodesCommand, 0x2E, &C::streamHicasCodes);
    onCodeFrames(kHicasCodes, &units::getSelfDiagDataHICAS, windows_.hicasCodes);

    onEach(kHicasClearStop, 0xCF, &C::sendHicasClear);
    onClearReply(kHicasClearCommand, &C::streamAfterHicasClear, windows_.hicasCodes);
    // After the clear the unit's frames are not read.
    d.setHandler(kHicasCleared, [this](QByteArray &) { link_.stepProgress(); });

    onEach(kHicasDisplayStop, 0xCF, &C::requestHicasDisplayData);
    onEach(kHicasDisplayCommand, 0x60, &C::streamHicasDisplay);
    // Every block refreshes the display (the values stand as they were without a
    // whole frame); a log record is written only for a whole frame.
    d.setHandler(kHicasDisplay, [this](QByteArray &block) {
        // Frames on the stream's own grid: a speed or angle byte 0xFF never shifts them.
        const auto whole = link_.streamFrame(block, units::kHicasFrameCount);
        const bool frame = whole && units::decodeHicasFrame(*whole, prefs_);
        showHicasFrame();
        if (frame && run_.hicasLogging())
            windows_.hicasLogging.with([](DataLogWriter &w) { w.saveLogData(); });
        if (run_.hicasTestFromDisplay())
            windows_.hicasActiveTest.with([](SimulatedDriveView &w) { w.enableSimulatedDrive(); });
        link_.stepProgress();
    });

    onEach(kHicasLogStop, 0xCF, &C::requestHicasLogData);
    onEach(kHicasLogCommand, 0x60, &C::streamHicasLogging);
    d.setHandler(kHicasLogging, [this](QByteArray &block) {
        const auto whole = link_.streamFrame(block, units::kHicasFrameCount);
        if (whole && units::decodeHicasFrame(*whole, prefs_))
            windows_.hicasLogging.with([](DataLogWriter &w) { w.saveLogData(); });
        link_.stepProgress();
    });

    // The link rests here until another step is sent.
    d.setHandler(kHicasStopped, [this](QByteArray &) { link_.stepProgress(); });

    onEach(kHicasTestStop, 0xCF, &C::sendSimulatedDriveCommand);
    onEach(kHicasTestCommand, 0xF5, &C::sendSimulatedDriveRegister);
    onEach(kHicasTestRegister, 0x01, &C::sendSimulatedDriveValue);
    d.setHandler(kHicasTestValue, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0x01);
        if (answered) {
            // Started from a running display: back to its stream instead of the test stream.
            if (run_.hicasTestFromDisplay())
                requestHicasDisplayData();
            else
                streamSimulatedDrive();
        }
        link_.stepProgress();
        return ChainExchange::heard(answered);
    });
    d.setHandler(kHicasTestStream, [this](QByteArray &block) {
        const QByteArray head = block.left(4);
        if (head.contains(char(0xFF)))
            windows_.hicasActiveTest.with([](SimulatedDriveView &w) { w.enableSimulatedDrive(); });
        link_.stepProgress();
    });

    onEach(kAirBagCodesStop, 0xCF, &C::requestAirBagCodes);
    onEach(kAirBagCodesCommand, 0x2E, &C::streamAirBagCodes);
    onCodeFrames(kAirBagCodes, &units::getSelfDiagDataAirBag, windows_.airBagCodes);

    onEach(kAirBagClearStop, 0xCF, &C::sendAirBagClear);
    onClearReply(kAirBagClearCommand, &C::streamAfterAirBagClear, windows_.airBagCodes);
    d.setHandler(kAirBagCleared, [this](QByteArray &) { link_.stepProgress(); });

    onEach(kAirBagPastStop, 0xCF, &C::requestAirBagPastCodes);
    onEach(kAirBagPastCommand, 0xA5, &C::sendAirBagPastRegister);
    onEach(kAirBagPastRegister, 0xAB, &C::streamAirBagPastCodes);
    onCodeFrames(kAirBagPastCodes, &units::getSelfDiagDataAirBagPast, windows_.airBagPastCodes);

    onEach(kDiscNoStop, 0xCF, &C::requestDiscNumber);
    onEach(kDiscNoCommand, 0xA5, &C::sendDiscNumberRegister);
    onEach(kDiscNoRegister, 0xAC, &C::streamDiscNumber);
    d.setHandler(kDiscNo, [this](QByteArray &block) {
        const auto frame = link_.streamFrame(block);
        if (const auto discNo = frame ? units::getDiscNoAirBag(*frame) : std::nullopt)
            windows_.discNumber.with([&](DiscNumberView &w) { w.displayDiscNumber(*discNo); });
        link_.stepProgress();
    });
}

void HicasAirBagChains::step(ReceiveState state, int threshold, std::uint8_t byte, std::vector<std::uint8_t> arguments)
{
    // A stop is answered only once the stream has really stopped; every other byte
    // goes through the link, which holds back a command while a chain is ending.
    if (byte == 0x30)
        return link_.stopStream(state);
    if (byte == 0xF0)
        codeList_.streamStarted(); // a code list asked for afresh
    link_.sendData(byte, state, std::uint8_t(threshold > 0 ? threshold : link_.readThreshold()),
                   std::move(arguments));
}

void HicasAirBagChains::onEach(ReceiveState state, std::uint8_t awaited, void (HicasAirBagChains::*next)())
{
    link_.receiveStates().dispatcher().setHandler(state, [this, awaited, next](QByteArray &) {
        // One step per answer where it stands: a duplicated echo does not send the next command twice.
        const bool answered = link_.answerHeard(awaited);
        if (answered)
            (this->*next)();
        link_.stepProgress();
        return ChainExchange::heard(answered);
    });
}

void HicasAirBagChains::onClearReply(ReceiveState state, void (HicasAirBagChains::*next)(),
                                     const ChainWindow<UnitCodesView> &window)
{
    link_.receiveStates().dispatcher().setHandler(state, [this, next, &window](QByteArray &) {
        clearAnswered_ = true;
        // A stale byte beside the 0x3E is no failure: only a block that does not bring it is.
        const bool answered = link_.answerHeard(0x3E);
        if (answered)
            (this->*next)();
        else
            window.with([](UnitCodesView &w) { w.insertLine(langText(texts::ClearDiagFailed)); });
        link_.stepProgress();
        return ChainExchange::heard(answered);
    });
}

void HicasAirBagChains::onCodeFrames(ReceiveState state, bool (*decode)(const QByteArray &, units::DiagBuffer &),
                                     const ChainWindow<UnitCodesView> &window)
{
    link_.receiveStates().dispatcher().setHandler(state, [this, decode, &window](QByteArray &block) {
        // A frame longer than a block (26 HICAS pairs, 51 air-bag codes) is taken
        // across blocks; until one is whole, the list stays as the last frame wrote it.
        const auto frame = link_.streamFrame(block);
        const bool listed = frame && decode(*frame, link_.chain().codeBuffer());
        if (listed) {
            codeList_.listed();
            window.with([this](UnitCodesView &w) { w.displayCodes(link_.chain().codeBuffer()); });
        } else if (codeList_.unreadableAfter(block.size())) {
            window.with([](UnitCodesView &w) { w.insertLine(langText(texts::CodeListUnreadable)); });
        }
        link_.stepProgress();
    });
}

void HicasAirBagChains::showHicasFrame()
{
    const bool modern = modernDisplay_.value_or(prefs_.modernGauges());
    (modern ? windows_.hicasModernDisplay : windows_.hicasClassicDisplay).with([](LiveDisplay &w) { w.setDataDisplay(); });
}

void HicasAirBagChains::beginHicasCodes() { step(kHicasCodesStop, 1, 0x30); }
void HicasAirBagChains::requestHicasCodes() { step(kHicasCodesCommand, -1, 0xD1); }
void HicasAirBagChains::streamHicasCodes() { step(kHicasCodes, 30, 0xF0); }

void HicasAirBagChains::beginHicasClear()
{
    clearAnswered_ = false;
    clearSent_ = false;
    step(kHicasClearStop, 1, 0x30);
}
void HicasAirBagChains::sendHicasClear() { sendClear(kHicasClearCommand); }
void HicasAirBagChains::streamAfterHicasClear() { step(kHicasCleared, 50, 0xF0); }

void HicasAirBagChains::beginHicasDisplay() { step(kHicasDisplayStop, 1, 0x30); }
void HicasAirBagChains::requestHicasDisplayData() { step(kHicasDisplayCommand, -1, 0x9F); }
void HicasAirBagChains::streamHicasDisplay() { step(kHicasDisplay, 22, 0xF0); }

void HicasAirBagChains::beginHicasLogging() { step(kHicasLogStop, 1, 0x30); }
void HicasAirBagChains::requestHicasLogData() { step(kHicasLogCommand, 1, 0x9F); }
void HicasAirBagChains::streamHicasLogging() { step(kHicasLogging, 22, 0xF0); }

void HicasAirBagChains::stopHicasStream() { step(kHicasStopped, 1, 0x30); }

void HicasAirBagChains::beginSimulatedDrive() { step(kHicasTestStop, 1, 0x30); }
void HicasAirBagChains::sendSimulatedDriveCommand() { step(kHicasTestCommand, -1, 0x0A, {0x01, 0x01}); }
void HicasAirBagChains::sendSimulatedDriveRegister() { step(kHicasTestRegister, -1, 0x01); }
void HicasAirBagChains::sendSimulatedDriveValue() { step(kHicasTestValue, -1, 0x01); }
void HicasAirBagChains::streamSimulatedDrive() { step(kHicasTestStream, 6, 0xF0); }

void HicasAirBagChains::beginAirBagCodes() { step(kAirBagCodesStop, 1, 0x30); }
void HicasAirBagChains::requestAirBagCodes() { step(kAirBagCodesCommand, -1, 0xD1); }
void HicasAirBagChains::streamAirBagCodes() { step(kAirBagCodes, 30, 0xF0); }

void HicasAirBagChains::beginAirBagClear()
{
    clearAnswered_ = false;
    clearSent_ = false;
    step(kAirBagClearStop, 1, 0x30);
}
void HicasAirBagChains::sendAirBagClear() { sendClear(kAirBagClearCommand); }

void HicasAirBagChains::sendClear(ReceiveState state)
{
    // An ending chain holds the command back; a closed port sends nothing.
    const bool goesOut = !link_.ending() && link_.portOpen();
    step(state, -1, 0xC1);
    clearSent_ = goesOut && link_.state() == state;
}
void HicasAirBagChains::streamAfterAirBagClear() { step(kAirBagCleared, 50, 0xF0); }

void HicasAirBagChains::beginAirBagPastCodes() { step(kAirBagPastStop, 1, 0x30); }
void HicasAirBagChains::requestAirBagPastCodes() { step(kAirBagPastCommand, -1, 0x5A, {0xAB}); }
void HicasAirBagChains::sendAirBagPastRegister() { step(kAirBagPastRegister, -1, 0xAB); }
void HicasAirBagChains::streamAirBagPastCodes() { step(kAirBagPastCodes, 54, 0xF0); }

void HicasAirBagChains::beginDiscNumber() { step(kDiscNoStop, 1, 0x30); }
void HicasAirBagChains::requestDiscNumber() { step(kDiscNoCommand, -1, 0x5A, {0xAC}); }
void HicasAirBagChains::sendDiscNumberRegister() { step(kDiscNoRegister, -1, 0xAC); }
void HicasAirBagChains::streamDiscNumber() { step(kDiscNo, 9, 0xF0); }
