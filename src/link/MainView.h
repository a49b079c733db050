#pragma once
#include <QObject>
#include <QString>

class EcuLink;
class GaugeSelections;
class LiveValues;
class RunState;
class StreamSelection;
class UserPreferences;
class WideBandControl;

// What the link's chains switch on the main window: a unit's functions, once it has
// answered and while none of them runs; the Connects; the engine's settings entries.
// The window decides which of its buttons and menu entries each one is.
enum class UnitControl {
    EngineFunctions, // every engine function but the trip computer
    TripComputer,    // offered only where the engine gives what it needs
    HicasFunctions,
    AirBagFunctions,
    EngineConnect,
    HicasConnect,
    AirBagConnect,
    EngineSetup,    // the engine's settings
    DashboardSetup, // the dashboard's settings
};

// What the link's chains need of the main window: its unit controls, the part-number
// labels, the run state, the saved and the running streams' selections and live values it holds, and the
// preferences. The window implements it; tests can use a plain one.
class MainView {
public:
    virtual ~MainView() = default;
    virtual void setControlEnabled(UnitControl control, bool enabled) = 0;
    virtual bool controlEnabled(UnitControl control) const = 0;
    // lblEcuNo and lblECUnoHICAS.
    virtual QString ecuNo() const = 0;
    virtual void setEcuNo(const QString &text) = 0;
    virtual QString ecuNoHICAS() const = 0;
    virtual void setEcuNoHICAS(const QString &text) = 0;
    // The automatic port search under way: which port it tries (the Connect buttons show
    // that they are busy); an empty text when it has ended.
    virtual void showPortSearch(const QString &text) { (void)text; }
    virtual RunState &runState() = 0;
    virtual StreamSelection &streamSelection() = 0;
    // The saved gauge and dashboard selections the catalogue read.
    virtual GaugeSelections &gaugeSelections() = 0;
    virtual UserPreferences &preferences() = 0;
    virtual LiveValues &liveValues() = 0;
};

// "#####": the unit has not been identified since the last connect or function start.
inline const QString kNoPartNumber = QStringLiteral("#####");
