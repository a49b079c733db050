#pragma once
#include "link/EcuLink.h"
#include "link/MainView.h"
#include "link/WindowHost.h"
#include "units/HicasAirBagChains.h"

#include <QObject>
#include <functional>

// The main window's HICAS and air-bag functions: the button handlers, the
// command chains, and the reconnect that the unit windows run when they close.
// One per main window; the windows reach it through instance().
class UnitFunctions : public QObject {
    Q_OBJECT
public:
    static inline const QString kLogAnalyzer = QStringLiteral("frmLogAnalyzer");

    UnitFunctions(EcuLink &link, MainView &view, WindowHost &host, std::function<void()> connectHICAS,
                  std::function<void()> connectAirbag, QObject *parent = nullptr);
    ~UnitFunctions() override;

    // The latest one created (nullptr when none is left).
    static UnitFunctions *instance();

    HicasAirBagChains &chains() { return chains_; }
    EcuLink &link() { return link_; }

    // Each starts its chain and shows its window, then disables the unit's
    // buttons. A window that is not built leaves the link and the buttons alone.
    void btnDataDisplayHICAS_Click();
    void btnDataLoggingHICAS_Click();
    void btnSelfDiagHICAS_Click();
    void btnActiveTestHICAS_Click();
    void btnLogAnalyserHICAS_Click();
    void btnSelfDiagAirBag_Click();
    void btnPastSelfDiagAirBag_Click();
    void btnDiscNoAirBag_Click();

    // The main window's btnConnectHICAS_Click / btnConnectAirbag_Click, run by the
    // unit windows when they close; nothing once the port has been closed for good.
    void reconnectHICAS();
    void reconnectAirbag();

private:
    bool start(const QString &window, void (HicasAirBagChains::*firstStep)(), void (*disable)(MainView &));

    EcuLink &link_;
    MainView &view_;
    WindowHost &host_;
    std::function<void()> connectHICAS_;
    std::function<void()> connectAirbag_;
    HicasAirBagChains chains_;
};
