#pragma once
#include "link/ChainExchange.h"
#include "link/MainView.h"
#include "display/ChainWindow.h"
#include "display/DashDisplay.h"
#include "display/DataLogWriter.h"
#include "display/LiveDisplay.h"

class GaugeSelections;
class StreamSelection;
class WideBandReadings;

// The windows the live data chains feed: the data display and the dashboard each as
// classic or modern gauges (the preference chooses as the chain opens one), the log.
struct LiveDataWindows {
    ChainWindow<LiveDisplay> classicDisplay;
    ChainWindow<LiveDisplay> modernDisplay;
    ChainWindow<DashDisplay> classicDash;
    ChainWindow<DashDisplay> modernDash;
    ChainWindow<DataLogWriter> log;
};

// The receive states of the data display, dashboard and data logging chains:
// the window opens on the stop echo, the registers are requested one by one,
// then every streamed block is decoded and handed to the window.
class LiveDataStates {
public:
    // Data display: the stop answer, 0x5A and a register's echo for each register, then the stream.
    enum class DisplayStep {
        kDisplayEntry,
        kDisplayCommand,
        kDisplayEcho,
        kShowing,
        // The display's stream while a logging window records it too.
        kShowingAndLogging,
        // The stop answer of a display stream that asks for a new selection.
        kDisplayRestart,
    };
    friend constexpr const char *receiveChainName(DisplayStep) { return "data display"; }
    using enum DisplayStep;
    // Dashboard, the same steps.
    enum class DashStep {
        kDashEntry,
        kDashCommand,
        kDashEcho,
        kDashStream,
        // The stop answer of a dashboard stream that asks for a new selection.
        kDashRestart,
    };
    friend constexpr const char *receiveChainName(DashStep) { return "dashboard"; }
    using enum DashStep;
    // Data logging without a display, the same steps.
    enum class LogStep {
        kLogEntry,
        kLogCommand,
        kLogEcho,
        kLogging,
    };
    friend constexpr const char *receiveChainName(LogStep) { return "data logging"; }
    using enum LogStep;

    // `wideBand` gives the ratio that the streams show for the wide-band entry.
    LiveDataStates(ChainExchange &link, MainView &view, LiveDataWindows windows, const WideBandReadings &wideBand);

    // A selection (of `selections`) changed while its window is open: when the running stream (which asked for
    // `stream`) does not carry it and the link can stop it now (no log records it, nothing else
    // under way), the stream stops and asks for the new registers, into the same window. True
    // when the stop went out.
    static bool askForDisplaySelection(ChainExchange &link, const GaugeSelections &selections, const StreamSelection &stream);
    static bool askForDashSelection(ChainExchange &link, const GaugeSelections &selections, const StreamSelection &stream);

private:
    struct Chain {
        ReceiveState entry, request, echo, stream;
    };
    // `open` shows the chain's window: false when it is not there (it could not start, or is
    // not built), and the stream is then not started.
    void registerChain(const Chain &chain, std::function<bool()> open, std::function<std::uint8_t()> threshold);

    ChainExchange &link_;
    MainView &view_;
    LiveDataWindows windows_;
    const WideBandReadings &wideBand_;
    // The windows the running display and dashboard chains feed: the ones they opened.
    const ChainWindow<LiveDisplay> *display_ = nullptr;
    const ChainWindow<DashDisplay> *dash_ = nullptr;
};
