#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "display/WindowHost.h"

class StreamSelection;
class WideBandReadings;

// The receive states of the data display, dashboard and data logging chains:
// the window opens on the stop echo, the registers are requested one by one,
// then every streamed block is decoded and handed to the window.
class LiveDataStates {
public:
    // Data display: the stop answer, 0x5A and a register's echo for each register, then the stream.
    static constexpr std::int16_t kDisplayEntry = 118;
    static constexpr std::int16_t kDisplayCommand = 119;
    static constexpr std::int16_t kDisplayEcho = 120;
    static constexpr std::int16_t kShowing = 2;
    // The display's stream while a logging window records it too.
    static constexpr std::int16_t kShowingAndLogging = 4;
    // Dashboard, the same steps.
    static constexpr std::int16_t kDashEntry = 115;
    static constexpr std::int16_t kDashCommand = 116;
    static constexpr std::int16_t kDashEcho = 117;
    static constexpr std::int16_t kDashStream = 15;
    // Data logging without a display, the same steps.
    static constexpr std::int16_t kLogEntry = 121;
    static constexpr std::int16_t kLogCommand = 122;
    static constexpr std::int16_t kLogEcho = 123;
    static constexpr std::int16_t kLogging = 3;

    // The stop answer of a display or dashboard stream that asks for a new selection.
    static constexpr std::int16_t kDisplayRestart = 230;
    static constexpr std::int16_t kDashRestart = 231;

    // `wideBand` gives the ratio that the streams show for the wide-band entry.
    LiveDataStates(EcuLink &link, MainView &view, WindowHost &host, const WideBandReadings &wideBand);

    // A selection changed while its window is open: when the running stream (which asked for
    // `stream`) does not carry it and the link can stop it now (no log records it, nothing else
    // under way), the stream stops and asks for the new registers, into the same window. True
    // when the stop went out.
    static bool askForDisplaySelection(EcuLink &link, const StreamSelection &stream);
    static bool askForDashSelection(EcuLink &link, const StreamSelection &stream);

    // The window that the running display and dashboard chains feed.
    QString displayWindow() const { return displayWindow_; }
    QString dashWindow() const { return dashWindow_; }

private:
    struct Chain {
        ReceiveState entry, request, echo, stream;
    };
    void registerChain(const Chain &chain, std::function<QString()> openWindow,
                       std::function<std::uint8_t()> threshold);
    // Shows the window; when it closed at once (it could not start), the stream is not started.
    bool open(const QString &name);

    EcuLink &link_;
    MainView &view_;
    WindowHost &host_;
    const WideBandReadings &wideBand_;
    QString displayWindow_;
    QString dashWindow_;
};
