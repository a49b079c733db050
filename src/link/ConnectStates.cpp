/*
 * Carries out Connect's dialogue with a unit as a chain of receive states: a handler checks the
 * block for the awaited answer, then sends the next byte and names the state that takes its reply.
 * The engine chain runs from wake-up through an identification stream to three probes (catalogue,
 * switch and adjustable registers) and ends in the idle stream; the air-bag chain goes straight to
 * its idle stream. Command bytes are answered by their complement (0xD0 by 0x2F), register bytes
 * by themselves. The probes share the chain's list index, which returns to 0 before each, and
 * leave their results as validity flags in the shared data.
 */
#include "link/ConnectStates.h"

#include "platform/Convert.h"
#include "common/Failure.h"
#include "params/SharedData.h"
#include "params/UserPreferences.h"
#include "link/UnitIdentification.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"

namespace {
// These are last indexes, not counts: the stop handlers compare listIndex() with them to end a
// walk. That index is one byte, so a table of more than 256 records would never reach its end
// test.
constexpr int kLastCatalogueRecord = kCatalogueSize - 1;
constexpr int kLastSwitchRecord = kRegBitCount - 1;
constexpr int kLastAdjustRecord = kAdjustRegCount - 1;
} // namespace

// The handlers registered here capture this object, so it must stay alive and in place for as long
// as the dispatcher can call them.
ConnectStates::ConnectStates(EcuLink &link, MainView &view) : link_(link), view_(view)
{
    registerEngineStates();
    registerProbeStates();
    registerHicasAndAirBagStates();
}

std::uint8_t ConnectStates::idAnswer(const char *key)
{
    // The awaited answer is the complement of the stored id: "EF" is 239, and 255 - 239 = 16, so
    // 0x10 is expected. The setting is read afresh at each call, so a changed id counts from the
    // next block on.
    const auto id = need(convert::fromHex(unreadable::checkedText(QStringLiteral("Comms"), QString::fromLatin1(key)), 4));
    return need(convert::roundToByte(255.0 - double(id)));
}

// Used for the identification stream and the engine's idle stream alike, which are both started by
// 0xD0 and 0xF0.
std::uint8_t ConnectStates::infoThreshold() const { return view_.preferences().obd2Model() ? 68 : 48; }

// Has to run before the first probe request. The catalogue walk skips records without stream
// bytes, so nothing in that walk would reset an old flag of theirs.
void ConnectStates::clearProbeResults()
{
    // A new unit must not inherit what the previous one supported.
    SharedData &d = shared();
    for (GaugeInfo &g : d.catalogue())
        g.setIsValid(false);
    for (RegInfo &r : d.registerBits())
        r.isValid = false;
    for (AdjustInfo &a : d.adjustRegisters())
        a.isValid = false;
}

void ConnectStates::registerEngineStates()
{
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    link_.receiveStates().setStateKind({kEngineIdle, kEngineInfoStream, kAirBagIdle}, EcuLink::StateKind::Streaming);
    link_.receiveStates().setStateKind({EcuLink::kStopped}, EcuLink::StateKind::Resting);
    // Without the awaited answer nothing is sent and the state stays, so the next block is tested
    // in the same way. The other command handlers follow this pattern.
    d.setHandler(kEngineWakeUp, [this](QByteArray &) {
        // The Connect button stays usable: a chain that stalls from here on can
        // always be replaced by a fresh connect.
        const bool answered = link_.answerHeard(idAnswer("ECUid"));
        if (answered)
            link_.sendData(0xD0, kEngineInfoCommand, 1);
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    d.setHandler(kEngineInfoCommand, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0x2F);
        if (answered)
            link_.sendData(0xF0, kEngineInfoStream, infoThreshold());
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    // One block is enough for the identification. The stream is then stopped whether or not it
    // succeeded, and the stop's answer 0xCF goes to kProbeEntry, which starts the probes.
    d.setHandler(kEngineInfoStream, [this](QByteArray &block) {
        // A failure inside the identification ends it alone; the chain goes on.
        guarded([&] { ident::getEcuType(block, view_.preferences(), view_.gaugeSelections()); });
        link_.stopStream(kProbeEntry);
        link_.stepProgress();
    });
    // Reached in two ways: from kIdleEntry after a stopped stream, and from the last
    // adjustable-register probe.
    d.setHandler(kIdleCommand, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0x2F);
        if (answered)
            link_.sendData(0xF0, kEngineIdle, infoThreshold());
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    // Runs for every block of the idle stream, so connectDone is called again and again, not just
    // once. It stands before the display step, so a block that cannot be shown does not keep the
    // link from the windows.
    d.setHandler(kEngineIdle, [this](QByteArray &block) {
        link_.exchange().connectDone(); // identified: windows may use the link again
        guarded([&] { ident::showEcuNo(block, view_); });
        link_.stepProgress();
    });
    // The way back to idle after a stop, used by returnToIdle: 0xCF heard, 0xD0 sent, 0x2F heard
    // in kIdleCommand, 0xF0 sent, then kEngineIdle. No probe runs again on this path.
    d.setHandler(EcuLink::kIdleEntry, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0xCF);
        if (answered)
            link_.sendData(0xD0, kIdleCommand, 1);
        return EcuLink::heard(answered);
    });
    d.setHandler(EcuLink::kStopped, [this](QByteArray &) { link_.stepProgress(); });
}

void ConnectStates::registerProbeStates()
{
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    // The lambdas below keep these references, so the shared tables must outlive the handlers.
    auto &cat = shared().catalogue();
    auto &bits = shared().registerBits();
    auto &adjust = shared().adjustRegisters();
    // The register a record request asks for: the first record from `from` that has stream bytes.
    auto recordRegister = [&cat](std::size_t from) -> std::vector<std::uint8_t> {
        for (std::size_t i = from; i < cat.size(); ++i)
            if (cat[i].size() != 0)
                return {cat[i].iniStr(0)};
        return {};
    };

    // The index may point at a record without stream bytes here. recordRegister already names the
    // register of the next usable record, and kProbeRecordCommand moves the index to that same
    // record.
    d.setHandler(kProbeEntry, [this, recordRegister](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return EcuLink::Heard::Nothing;
        clearProbeResults();
        link_.chain().setListIndex(0);
        link_.sendData(0x5A, kProbeRecordCommand, 1, recordRegister(0));
        link_.stepProgress();
        return EcuLink::Heard::Answer;
    });
    // Catalogue records: the first register of every record that has stream bytes.
    d.setHandler(kProbeRecordCommand, [this, &cat](QByteArray &) {
        const bool answered = link_.answerHeard(0xA5);
        // With the index at 5 and records 5 and 6 empty, the request named the register of record
        // 7; the loop moves the index to 7 and that register goes out. The last catalogue record
        // must have stream bytes, or the index would run past the end test in kProbeRecordStop.
        if (answered) {
            // Records without stream bytes are skipped; the 0x5A already sent serves the next one.
            while (cat.at(link_.chain().listIndex()).size() == 0)
                link_.chain().setListIndex(need(convert::roundToByte(link_.chain().listIndex() + 1.0)));
            link_.sendData(cat[link_.chain().listIndex()].iniStr(0), kProbeRecordEcho, 1);
        }
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    d.setHandler(kProbeRecordEcho, [this, &cat](QByteArray &) {
        GaugeInfo &record = cat.at(link_.chain().listIndex());
        // The unit supports the register when it sends the same byte back. Any other answer marks
        // the record invalid, and the stop goes out in both cases so that the walk can go on.
        record.setIsValid(link_.answerHeard(record.iniStr(0)));
        link_.sendData(0x30, kProbeRecordStop, 1);
        return EcuLink::heard(record.isValid());
    });
    d.setHandler(kProbeRecordStop, [this, &bits, recordRegister](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return EcuLink::Heard::Nothing;
        // The next request waits for the stop's 0xCF, so two probes never overlap. After the last
        // record the index returns to 0, because the switch probe walks its own table with it.
        if (link_.chain().listIndex() != kLastCatalogueRecord) {
            link_.chain().setListIndex(link_.chain().listIndex() + 1);
            link_.sendData(0x5A, kProbeRecordCommand, 1, recordRegister(link_.chain().listIndex()));
        } else {
            link_.chain().setListIndex(0);
            link_.sendData(0x5A, kProbeSwitchCommand, 1, {bits.at(0).iniStr});
        }
        return EcuLink::Heard::Answer;
    });
    // Switch registers: one request per register; the other bits of it take its result.
    d.setHandler(kProbeSwitchCommand, [this, &bits](QByteArray &) {
        const bool answered = link_.answerHeard(0xA5);
        if (answered)
            link_.sendData(bits.at(link_.chain().listIndex()).iniStr, kProbeSwitchEcho, 1);
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    d.setHandler(kProbeSwitchEcho, [this, &bits](QByteArray &) {
        RegInfo &record = bits.at(link_.chain().listIndex());
        record.isValid = link_.answerHeard(record.iniStr);
        link_.sendData(0x30, kProbeSwitchStop, 1);
        return EcuLink::heard(record.isValid);
    });
    // The probe names its register and follows it with 0x30 where a test would send its value.
    auto adjustRequest = [this, &adjust] {
        adjustStopsInARow_ = 0;
        link_.sendData(0x0A, kProbeAdjustCommand, 1, {adjust.at(link_.chain().listIndex()).iniStr, 0x30});
    };
    d.setHandler(kProbeSwitchStop, [this, &bits, adjustRequest](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return EcuLink::Heard::Nothing;
        // The gauges are settled after the catalogue and switch walks and before the first adjust
        // request. The index must be 0 before adjustRequest, which takes its register from it.
        auto startAdjustProbe = [this, adjustRequest] {
            ident::setGaugeValid(view_.preferences());
            link_.chain().setListIndex(0);
            adjustRequest();
        };
        if (link_.chain().listIndex() == kLastSwitchRecord) {
            startAdjustProbe();
            return EcuLink::Heard::Answer;
        }
        const RegInfo probed = bits.at(link_.chain().listIndex());
        while (bits.at(link_.chain().listIndex()).iniStr == probed.iniStr && link_.chain().listIndex() != kLastSwitchRecord) {
            bits.at(link_.chain().listIndex()).isValid = probed.isValid;
            link_.chain().setListIndex(link_.chain().listIndex() + 1);
        }
        if (bits.at(link_.chain().listIndex()).iniStr == probed.iniStr)
            startAdjustProbe();
        else
            link_.sendData(0x5A, kProbeSwitchCommand, 1, {bits.at(link_.chain().listIndex()).iniStr});
        return EcuLink::Heard::Answer;
    });
    // Adjustable registers: every record, each with its own request.
    d.setHandler(kProbeAdjustCommand, [this, &adjust](QByteArray &) {
        const bool answered = link_.answerHeard(0xF5);
        if (answered)
            link_.sendData(adjust.at(link_.chain().listIndex()).iniStr, kProbeAdjustEcho, 1);
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    d.setHandler(kProbeAdjustEcho, [this, &adjust](QByteArray &) {
        AdjustInfo &record = adjust.at(link_.chain().listIndex());
        // As in the other probes, the echoed register byte means supported. The 0x30 that follows
        // is the second argument adjustRequest announced.
        record.isValid = link_.answerHeard(record.iniStr);
        link_.sendData(0x30, kProbeAdjustStop, 1);
        return EcuLink::heard(record.isValid);
    });
    // The counter is raised before the test, so the first wrong answer makes it 1 and exactly
    // kAdjustStopsInARow repeats can go out for one register. adjustRequest sets it back to 0 for
    // the next.
    d.setHandler(kProbeAdjustStop, [this, adjustRequest](QByteArray &) {
        if (!link_.answerHeard(0xCF)) {
            // The unit took the probe's 0x30 for the value, or its answer is not the stop's:
            // the stop goes out again, a few times in a row at most (noise brings blocks
            // without end); beyond that, a lost stop is the overdue watch's to ask again.
            if (++adjustStopsInARow_ <= kAdjustStopsInARow)
                link_.sendData(0x30, kProbeAdjustStop, 1);
            return EcuLink::Heard::Nothing;
        }
        adjustStopsInARow_ = 0;
        // After the last record the unit has just confirmed its stop, so 0xD0 can go out directly
        // and kIdleCommand starts the idle stream.
        if (link_.chain().listIndex() != kLastAdjustRecord) {
            link_.chain().setListIndex(link_.chain().listIndex() + 1);
            adjustRequest();
        } else {
            link_.sendData(0xD0, kIdleCommand, 1);
        }
        return EcuLink::Heard::Answer;
    });
}

void ConnectStates::registerHicasAndAirBagStates()
{
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    // kAirBagIdle got its Streaming kind together with the engine states, so only the HICAS stream
    // is declared here.
    link_.receiveStates().setStateKind({kHicasIdle}, EcuLink::StateKind::Streaming);
    d.setHandler(kHicasIdle, [this](QByteArray &block) {
        link_.exchange().connectDone();
        guarded([&] { ident::getConnectHICAS(block, view_); });
        link_.stepProgress();
    });
    // Same step as the engine's wake-up with the air-bag id: for "DC" (220) the awaited byte is
    // 35, or 0x23.
    d.setHandler(kAirBagWakeUp, [this](QByteArray &) {
        const bool answered = link_.answerHeard(idAnswer("ECUidAirBag"));
        if (answered)
            link_.sendData(0xD0, kAirBagInfoCommand, 1);
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    // Goes straight to the idle stream, with no identification stop and no probes between. The
    // threshold is a fixed 20, whatever the OBD2 preference says.
    d.setHandler(kAirBagInfoCommand, [this](QByteArray &) {
        const bool answered = link_.answerHeard(0x2F);
        if (answered)
            link_.sendData(0xF0, kAirBagIdle, 20);
        link_.stepProgress();
        return EcuLink::heard(answered);
    });
    // The first block of this stream ends Connect for the air-bag unit; the later ones only
    // refresh what the view shows.
    d.setHandler(kAirBagIdle, [this](QByteArray &block) {
        link_.exchange().connectDone();
        guarded([&] { ident::getConnectAirBag(block, view_); });
        link_.stepProgress();
    });
}
