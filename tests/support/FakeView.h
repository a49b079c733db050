#pragma once
#include "link/MainView.h"
#include "link/RunState.h"
#include "params/GaugeSelections.h"
#include "params/LiveValues.h"
#include "params/StreamSelection.h"
#include "params/UserPreferences.h"

#include <QStringList>
#include <array>

// The main window's unit controls and labels as plain values.
class FakeView : public MainView {
public:
    FakeView()
    {
        // As the window is created: only the Connects usable.
        for (UnitControl c : {UnitControl::EngineConnect, UnitControl::HicasConnect, UnitControl::AirBagConnect})
            enabled[std::size_t(c)] = true;
    }
    void setControlEnabled(UnitControl c, bool on) override { enabled[std::size_t(c)] = on; }
    bool controlEnabled(UnitControl c) const override { return enabled[std::size_t(c)]; }
    QString ecuNo() const override { return ecu; }
    void setEcuNo(const QString &t) override { ecu = t; }
    QString ecuNoHICAS() const override { return hicas; }
    void setEcuNoHICAS(const QString &t) override { hicas = t; }
    void showPortSearch(const QString &t) override { portSearch << t; }
    RunState &runState() override { return state; }
    StreamSelection &streamSelection() override { return stream; }
    GaugeSelections &gaugeSelections() override { return selections; }
    UserPreferences &preferences() override { return prefs; }
    LiveValues &liveValues() override { return live; }

    // One for each unit control, DashboardSetup the last.
    std::array<bool, std::size_t(UnitControl::DashboardSetup) + 1> enabled{};
    QString ecu = kNoPartNumber;
    QString hicas = kNoPartNumber;
    // Every text of the automatic port search, in order ("" when it ended).
    QStringList portSearch;
    RunState state;
    StreamSelection stream;
    GaugeSelections selections;
    UserPreferences prefs;
    LiveValues live;
};
