#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "link/WindowHost.h"

// The receive states of the data display, dashboard and data logging chains:
// the window opens on the stop echo, the registers are requested one by one,
// then every streamed block is decoded and handed to the window.
class LiveDataStates {
public:
    LiveDataStates(EcuLink &link, MainView &view, WindowHost &host);

    // The window that the running display and dashboard chains feed.
    QString displayWindow() const { return displayWindow_; }
    QString dashWindow() const { return dashWindow_; }

private:
    struct Chain {
        int entry, request, echo, stream;
    };
    void registerChain(const Chain &chain, std::function<QString()> openWindow,
                       std::function<std::uint8_t()> threshold);
    // Shows the window; when it closed at once (it could not start), the stream is not started.
    bool open(const QString &name);

    EcuLink &link_;
    MainView &view_;
    WindowHost &host_;
    QString displayWindow_;
    QString dashWindow_;
};
