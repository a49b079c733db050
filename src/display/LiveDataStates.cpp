/*
 * Drives the display, dashboard and logging chains from the stop answer to the running stream. One
 * routine registers the shared handshake for all three: open the window, request each listed
 * register in turn, then start the stream. The stream handlers cut a frame from each block, decode
 * it into the live values and then tell the window or the log to take them. A changed selection
 * goes round again through a restart state, which rebuilds the list and joins the same handshake
 * without opening a window.
 */
#include "display/LiveDataStates.h"

#include "platform/Convert.h"
#include "common/Failure.h"
#include "params/GaugeSelections.h"
#include "params/SharedData.h"
#include "params/StreamSelection.h"
#include "params/WideBandReadings.h"
#include "display/FrameDecoding.h"
#include "display/RequestList.h"
#include "link/UnitIdentification.h"

// The handlers registered here capture this, and display_ and dash_ point into windows_, so the
// object has to stay in place for as long as the link can deliver blocks.
LiveDataStates::LiveDataStates(ChainExchange &link, MainView &view, LiveDataWindows windows, const WideBandReadings &wideBand)
    : link_(link), view_(view), windows_(std::move(windows)), wideBand_(wideBand)
{
    // Waits for two frames, each with its 0xFF and length byte: 20 data bytes give (20 + 2) * 2 =
    // 44. The chains call this when the stream starts, not at construction, so a restart gets the
    // threshold of its new selection.
    auto streamThreshold = [](int frameBytes) {
        return [frameBytes] { return need(convert::roundToByte(double((frameBytes + 2) * 2))); };
    };
    link_.receiveStates().setStateKind({kShowing, kLogging, kShowingAndLogging, kDashStream}, ChainExchange::StateKind::Streaming);
    // The last frame before a pause is shown and logged, not left short of the threshold.
    link_.receiveStates().readTailsIn({kShowing, kLogging, kShowingAndLogging, kDashStream});
    registerChain({kDisplayEntry, kDisplayCommand, kDisplayEcho, kShowing},
                  [this] {
                      // Later blocks go to the window opened here, whatever the preference says by then.
                      display_ = view_.preferences().modernGauges() ? &windows_.modernDisplay : &windows_.classicDisplay;
                      return display_->show() != nullptr;
                  },
                  [=, this] { return streamThreshold(view_.streamSelection().frameLength())(); });
    registerChain({kDashEntry, kDashCommand, kDashEcho, kDashStream},
                  [this] {
                      // The pointer is set before the window is shown and kept for the stream
                      // handler, which runs long after this choice.
                      dash_ = view_.preferences().modernGauges() ? &windows_.modernDash : &windows_.classicDash;
                      return dash_->show() != nullptr;
                  },
                  [=, this] { return streamThreshold(view_.streamSelection().dashFrameLength() + 3)(); });
    registerChain({kLogEntry, kLogCommand, kLogEcho, kLogging}, [this] { return windows_.log.show() != nullptr; },
                  [=, this] { return streamThreshold(view_.streamSelection().frameLength())(); });

    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    auto show = [this] {
        if (display_)
            display_->with([](LiveDisplay &w) { w.setDataDisplay(); });
    };
    auto log = [this] { windows_.log.with([](DataLogWriter &w) { w.saveLogData(); }); };
    // Frames are taken on the stream's own grid, so a data byte 0xFF followed by a
    // byte equal to the frame length never shifts the frame.
    auto frame = [this](const QByteArray &block) {
        // The lengths and cells come from the selection the stream was started with, not from the
        // current gauge selection, which may already differ while a restart is pending.
        const StreamSelection &stream = view_.streamSelection();
        const auto f = link_.streamFrame(block, stream.frameLength());
        return f && decoding::getFullData(*f, stream, view_.liveValues(), wideBand_.currentRatio(), view_.preferences());
    };
    // The window is refreshed even when the block held no frame; it then shows the values already
    // stored. The helper lambdas are captured by copy because the constructor's locals are gone
    // when a block arrives.
    d.setHandler(kShowing, [this, show, frame](QByteArray &block) {
        frame(block);
        show();
        link_.stepProgress();
    });
    // A record only for a whole frame: a block without one would repeat the last values under a new time.
    d.setHandler(kShowingAndLogging, [this, show, log, frame](QByteArray &block) {
        const bool whole = frame(block);
        show();
        if (whole)
            log();
        link_.stepProgress();
    });
    d.setHandler(kLogging, [this, log, frame](QByteArray &block) {
        if (frame(block))
            log();
        link_.stepProgress();
    });
    d.setHandler(kDashStream, [this](QByteArray &block) {
        const StreamSelection &stream = view_.streamSelection();
        // The extra 3 are the fixed registers 0x00, 0x01 and 0x0B that lead every dashboard list,
        // ahead of the two gauges.
        if (const auto f = link_.streamFrame(block, stream.dashFrameLength() + 3))
            decoding::getDashData(*f, stream, view_.liveValues(), wideBand_.currentRatio(), view_.preferences());
        if (dash_)
            dash_->with([](DashDisplay &w) { w.setDashDisplay(); });
        link_.stepProgress();
    });
}

bool LiveDataStates::askForDisplaySelection(ChainExchange &link, const GaugeSelections &selections, const StreamSelection &stream)
{
    // While a log records the stream its columns stay: the next stream takes the new cells.
    if (selections.gaugeSelection() == stream.display() || link.state() != kShowing || link.ending() || link.handingOver())
        return false;
    // Checked before the stop goes out, so an invalid selection leaves the running stream as it
    // is.
    if (!requests::checkGaugesValid(selections))
        return false;
    // The answer to the stop is handled in the restart state, and only there does the stream
    // selection change; until then frames are still read by the old one.
    link.stopStream(kDisplayRestart);
    return true;
}

bool LiveDataStates::askForDashSelection(ChainExchange &link, const GaugeSelections &selections, const StreamSelection &stream)
{
    // The selection is compared with what the stream carries, so choosing the same gauges again
    // does not interrupt it.
    if (selections.dashSelection() == stream.dash() || link.state() != kDashStream || link.ending()
        || link.handingOver())
        return false;
    if (!requests::checkDashValid(selections))
        return false;
    link.stopStream(kDashRestart);
    return true;
}

// Each handler acts only on the byte its state expects and names the next state as it sends: 0xCF
// leads to the first request, 0xA5 to the register byte, the register's echo to the next request
// or to the stream.
void LiveDataStates::registerChain(const Chain &chain, std::function<bool()> open,
                                   std::function<std::uint8_t()> threshold)
{
    ReceiveDispatcher &d = link_.receiveStates().dispatcher();
    // The stream stopped for a new selection: its list, then the same steps into the open window.
    const ReceiveState restart = chain.entry == kDisplayEntry ? ReceiveState(kDisplayRestart)
                                 : chain.entry == kDashEntry  ? ReceiveState(kDashRestart)
                                                              : ReceiveState();
    // The logging chain has no restart state, so its value stays unset and no handler is
    // registered.
    if (restart.isSet())
        d.setHandler(restart, [this, chain](QByteArray &) {
            if (!link_.answerHeard(0xCF))
                return ChainExchange::Heard::Nothing;
            // Building the list also updates the stream selection, from which the threshold and
            // the decoding take their lengths.
            const bool listed = chain.entry == kDisplayEntry ? requests::iniFullData(link_, view_.gaugeSelections(), view_.streamSelection(), view_.liveValues())
                                                                   : requests::buildDashList(link_, view_.gaugeSelections(), view_.streamSelection(), view_.liveValues());
            // A refused selection leaves the list empty, and the at(0) below needs an entry.
            if (!listed || link_.chain().requestList().empty()) {
                link_.returnToIdle();
                return ChainExchange::Heard::Answer;
            }
            // The finished handshake left the index on the last register of the old list.
            link_.chain().setListIndex(0);
            link_.sendData(0x5A, chain.request, 1, {link_.chain().requestList().at(0)});
            return ChainExchange::Heard::Answer;
        });
    // The request list must be filled before the chain starts, because this handler reads its
    // first entry and does not build it.
    d.setHandler(chain.entry, [this, chain, open](QByteArray &) {
        if (!link_.answerHeard(0xCF))
            return ChainExchange::Heard::Nothing;
        if (!open()) {
            // The window could not start (or is not built): back to the idle stream.
            link_.returnToIdle();
            return ChainExchange::Heard::Answer;
        }
        ident::disableEngineFunctions(view_);
        link_.chain().setListIndex(0);
        link_.sendData(0x5A, chain.request, 1, {link_.chain().requestList().at(0)});
        return ChainExchange::Heard::Answer;
    });
    d.setHandler(chain.request, [this, chain](QByteArray &) {
        // 0xA5 is the bitwise complement of 0x5A. The index stays put here, so the echo handler
        // compares against the register just sent.
        const bool answered = link_.answerHeard(0xA5);
        if (answered)
            link_.sendData(link_.chain().requestList().at(link_.chain().listIndex()), chain.echo, 1);
        return ChainExchange::heard(answered);
    });
    d.setHandler(chain.echo, [this, chain, threshold](QByteArray &) {
        const auto &list = link_.chain().requestList();
        if (!link_.answerHeard(list.at(link_.chain().listIndex())))
            return ChainExchange::Heard::Nothing;
        // Adding 1 on the left avoids subtracting from an unsigned size. With two registers, index
        // 0 gives 1 < 2 and requests the second; index 1 gives 2 < 2, which is false, and the
        // stream starts.
        if (std::size_t(link_.chain().listIndex()) + 1 < list.size()) {
            link_.chain().setListIndex(link_.chain().listIndex() + 1);
            link_.sendData(0x5A, chain.request, 1, {list.at(link_.chain().listIndex())});
        } else {
            link_.sendData(0xF0, chain.stream, threshold());
        }
        return ChainExchange::Heard::Answer;
    });
}
