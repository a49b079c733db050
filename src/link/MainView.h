#pragma once
#include <QObject>
#include <QString>

class EcuLink;
class RunState;
class WideBandControl;

// What the link's chains need of the main window: its function buttons, two
// menu entries, the part-number labels and the run state it holds. The window
// implements it; tests can use a plain one.
enum class Button {
    // engine page
    DataDisplay, DataLogging, SelfDiag, SpeedTrial, DashBoard, DataReplay, LogAnalyser, Trip,
    ActiveTest, RomData, AddressWatch, MapTrace, ConnectEngine,
    // air-bag page
    SelfDiagAirBag, PastSelfDiagAirBag, DiscNoAirBag, ConnectAirBag,
    // HICAS page
    DataDisplayHICAS, DataLoggingHICAS, SelfDiagHICAS, LogAnalyserHICAS, ActiveTestHICAS, ConnectHICAS,
    // wide-band page: the air/fuel ratio display and the controller's Connect
    WideBandDisplay, ConnectWideBand,
    Count
};

enum class MenuEntry { Setup, DashboardSetup };

class MainView {
public:
    virtual ~MainView() = default;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual bool buttonEnabled(Button button) const = 0;
    virtual void setMenuEnabled(MenuEntry entry, bool enabled) = 0;
    // lblEcuNo and lblECUnoHICAS.
    virtual QString ecuNo() const = 0;
    virtual void setEcuNo(const QString &text) = 0;
    virtual QString ecuNoHICAS() const = 0;
    virtual void setEcuNoHICAS(const QString &text) = 0;
    // The automatic port search under way: which port it tries (the Connect buttons show
    // that they are busy); an empty text when it has ended.
    virtual void showPortSearch(const QString &text) { (void)text; }
    virtual RunState &runState() = 0;
};

// "#####": the unit has not been identified since the last connect or function start.
inline const QString kNoPartNumber = QStringLiteral("#####");
