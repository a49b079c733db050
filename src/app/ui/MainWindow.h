#pragma once
#include "app/ServiceChains.h"
#include "app/ui/ChainWindows.h"
#include "app/ui/MainWindowLayout.h"
#include "display/LiveDataStates.h"
#include "driving/InnovateSerialControl.h"
#include "driving/ui/WideBandFunctions.h"
#include "link/ConnectStates.h"
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "link/RunState.h"
#include "params/LiveValues.h"
#include "params/GaugeSelections.h"
#include "params/StreamSelection.h"
#include "params/UserPreferences.h"
#include "params/WideBandReadings.h"
#include "link/UnitConnect.h"
#include "units/UnitFunctions.h"
#include "settings/MainCommands.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

// The main window: starts the program, owns the link to the units, and holds
// the function buttons, menus and status bar.
class MainWindow : public QMainWindow, public MainView, public MainCommands {
    Q_OBJECT
public:
    // `mts`: the Innovate controllers' control, over the serial devices unless a test gives another.
    explicit MainWindow(std::shared_ptr<WideBandControl> mts = std::make_shared<InnovateSerialControl>(),
                   QWidget *parent = nullptr);
    ~MainWindow() override;

    // The program's one main window (nullptr before it exists).
    static MainWindow *instance();

    // The link itself, for tests; the window and the parts it owns reach it through the
    // interfaces below, and the windows it opens through the chains' exchange.
    EcuLink &link() { return link_; }
    ChainExchange &exchange() { return exchange_; }
    ConnectAndScan &connectAndScan() override { return scan_; }
    UnitFunctions &units() { return units_; }
    MainWindowLayout &controls() { return layout_; }
    WideBandControl &mts() override { return *mts_; }
    WideBandFunctions &wideBand() { return *wideBand_; }
    const WideBandReadings &wideBandReadings() const { return wideBandReadings_; }

    // Settings pass, run state cleared, then setStatusBar. An automatic
    // connection waits until the window is shown.
    void loadSettings(const QString &programFolder);
    void setStatusBar() override;

    // Each closes first the windows a lost line left open (see linkLost).
    void connectEngine() override;
    void connectHicas();
    void connectAirBag();
    void closeWideBandPort();
    void endUnitWork(std::function<void()> then) override;

    // The function buttons one by one.
    void setButtonEnabled(Button button, bool enabled);
    bool buttonEnabled(Button button) const;

    // MainView
    void setControlEnabled(UnitControl control, bool enabled) override;
    // A group of buttons is enabled as its first one is.
    bool controlEnabled(UnitControl control) const override;
    QString ecuNo() const override;
    void setEcuNo(const QString &text) override;
    QString ecuNoHICAS() const override;
    void setEcuNoHICAS(const QString &text) override;
    void showPortSearch(const QString &text) override;
    RunState &runState() override { return runState_; }
    StreamSelection &streamSelection() override { return streamSelection_; }
    GaugeSelections &gaugeSelections() override { return gaugeSelections_; }
    UserPreferences &preferences() override { return preferences_; }
    LiveValues &liveValues() override { return liveValues_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectControls();
    // Stops the unit and closes the link's and the wide-band controller's ports; `done` once
    // the unit's stop has ended (within its bound). Only once.
    void shutDown(std::function<void()> done);
    // The wide-band controller's ports and the debug log.
    void closeOtherPorts();
    // The line failed: say so once, switch the unit functions off, let windows end their work.
    void linkLost();
    // An end stopped short where the unit may still wait for a value: it is no longer usable.
    void unitMayAwaitValue();
    // Closes the unit function windows left open through a lost line: their chains died
    // with it. With the port still shut their closing sends nothing and reconnects nothing,
    // and the new connection starts with every function window closed.
    void closeWindowsLeftByLoss();
    // Closes, at once, the function windows of every unit. Run with the port closed, so that
    // their closing sends nothing and reconnects nothing.
    void closeUnitWindows();
    // The link can no longer carry the windows' work: each open unit window ends it, offers
    // only its close, and says `why` (again: only the text changes).
    void endWindowsWork(const QString &why);
    // The user confirmed the ignition cycle.
    void ignitionCycled();
    // A Connect is pressed: the status bar's request for it has been answered.
    void clearPressConnect();
    // An awaited answer is overdue (or came after all): said on the status bar and in the
    // windows that wait on the unit.
    void showNoAnswer(bool overdue);
    // The live windows say so while the stream brings no frames.
    void showStreamStalled(bool stalled);

    MainWindowLayout layout_;
    RunState runState_;
    // What the running display and dashboard streams asked for: set as they start, read by
    // their decoding and by the windows that may ask for a new selection.
    StreamSelection streamSelection_;
    GaugeSelections gaugeSelections_;
    // Loaded from the store with the status bar (setStatusBar); read by the chains and windows.
    UserPreferences preferences_;
    // The engine's latest values: decoded by the streams' chains, shown and logged by the windows.
    LiveValues liveValues_;
    // The wide-band controller's readings: written by the wide-band links, shown by the windows.
    WideBandReadings wideBandReadings_;
    // Loaded again whenever a settings dialog has saved (setStatusBar).
    LinkSettings linkSettings_;
    // The link, owned here; Connect's states and Connect itself belong to it and reach its parts.
    EcuLink link_{linkSettings_};
    ChainExchange &exchange_{link_};
    const LinkStatus &status_{link_};
    ConnectAndScan &scan_{link_};
    LinkUpkeep &upkeep_{link_};
    ConnectStates states_{link_, *this};
    UnitConnect connect_{link_, *this};
    UnitFunctions units_{exchange_, status_, *this, unitWindows(this), [this] { connectHicas(); }, [this] { connectAirBag(); }};
    LiveDataStates liveData_{exchange_, *this, liveDataWindows(this), wideBandReadings_};
    ServiceChains serviceChains_{exchange_, *this, serviceWindows(this)};
    std::shared_ptr<WideBandControl> mts_;
    WideBandFunctions *wideBand_ = nullptr; // a child of the window
    bool loaded_ = false;
    bool connectWhenShown_ = false;
    bool unloaded_ = false;
    // The main window's close waits for the unit's stop, then goes ahead.
    enum class Closing { Open, StoppingUnit, UnitStopped };
    Closing closing_ = Closing::Open;
    bool otherPortsClosed_ = false;
    // The line was lost: the live windows keep the no-data notice until Connect.
    bool lineLost_ = false;
    // An answer overdue while an end runs: looked at again once the end has decided.
    QTimer noAnswerAfterEnd_;
    QList<QPointer<QWidget>> leftByLoss_;
};
