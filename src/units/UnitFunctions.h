#pragma once
#include "link/ChainExchange.h"
#include "link/LinkStatus.h"
#include "link/MainView.h"
#include "params/UserPreferences.h"
#include "units/HicasAirBagChains.h"

#include <QObject>
#include <functional>

// The main window's HICAS and air-bag functions: the button handlers, the
// command chains, and the reconnect that the unit windows run when they close.
// One per main window; its windows are given it when they open.
class UnitFunctions : public QObject {
    Q_OBJECT
public:
    static inline const QString kLogAnalyser = QStringLiteral("LogAnalyserWindow");

    // The chains run on `exchange`; `status` tells whether a window's close may reconnect.
    UnitFunctions(ChainExchange &exchange, const LinkStatus &status, MainView &view, UnitWindows windows, std::function<void()> connectHICAS,
                  std::function<void()> connectAirbag, QObject *parent = nullptr);
    ~UnitFunctions() override;

    HicasAirBagChains &chains() { return chains_; }
    // The chain a unit window shows.
    ChainControl &link() { return exchange_; }
    RunState &runState() { return view_.runState(); }
    const UserPreferences &preferences() const { return view_.preferences(); }

    // Each starts its chain and shows its window, then disables the unit's
    // buttons. A window that is not built leaves the link and the buttons alone.
    void showHicasDisplay();
    void showHicasLogging();
    void showHicasCodes();
    void showHicasActiveTest();
    void showHicasLogAnalyser();
    void showAirBagCodes();
    void showAirBagPastCodes();
    void showAirBagDiscNumber();

    // The main window's connectHicas / connectAirBag, run by the
    // unit windows when they close; nothing once the port has been closed for good.
    void reconnectHICAS();
    void reconnectAirbag();

private:
    template <class T>
    bool start(const ChainWindow<T> &window, void (HicasAirBagChains::*firstStep)(), void (*disable)(MainView &));

    ChainExchange &exchange_;
    const LinkStatus &status_;
    MainView &view_;
    UnitWindows windows_;
    std::function<void()> connectHICAS_;
    std::function<void()> connectAirbag_;
    HicasAirBagChains chains_;
};
