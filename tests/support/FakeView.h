#pragma once
#include "link/MainView.h"
#include "link/RunState.h"

#include <QStringList>
#include <array>

// The main window's buttons, menu entries and labels as plain values.
class FakeView : public MainView {
public:
    FakeView()
    {
        // As the window is created: only the Connect buttons and the log buttons usable.
        enabled.fill(false);
        for (Button b : {Button::ConnectEngine, Button::ConnectAirBag, Button::ConnectHICAS, Button::ConnectWideBand,
                         Button::DataReplay, Button::LogAnalyser, Button::LogAnalyserHICAS})
            enabled[std::size_t(b)] = true;
    }
    void setButtonEnabled(Button b, bool on) override { enabled[std::size_t(b)] = on; }
    bool buttonEnabled(Button b) const override { return enabled[std::size_t(b)]; }
    void setMenuEnabled(MenuEntry e, bool on) override { menus[std::size_t(e)] = on; }
    QString ecuNo() const override { return ecu; }
    void setEcuNo(const QString &t) override { ecu = t; }
    QString ecuNoHICAS() const override { return hicas; }
    void setEcuNoHICAS(const QString &t) override { hicas = t; }
    void showPortSearch(const QString &t) override { portSearch << t; }
    RunState &runState() override { return state; }

    std::array<bool, std::size_t(Button::Count)> enabled{};
    std::array<bool, 2> menus{false, false};
    QString ecu = kNoPartNumber;
    QString hicas = kNoPartNumber;
    // Every text of the automatic port search, in order ("" when it ended).
    QStringList portSearch;
    RunState state;
};
