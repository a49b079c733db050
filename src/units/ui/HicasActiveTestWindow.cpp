#include "units/ui/HicasActiveTestWindow.h"

#include "common/ui/Twips.h"
#include "lang/Texts.h"
#include "link/ConnectStates.h"
#include "units/ui/UnitCodesWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

using C = HicasAirBagChains;
constexpr auto kHicasIdle = ConnectStates::kHicasIdle;

// The simulated drive's chain, from its stop answer to its stream.
bool inTestChain(ReceiveState state)
{
    for (ReceiveState s : {C::kHicasTestStop, C::kHicasTestCommand, C::kHicasTestRegister, C::kHicasTestValue,
                  C::kHicasTestStream})
        if (state == s)
            return true;
    return false;
}

} // namespace

HicasActiveTestWindow::HicasActiveTestWindow(QWidget *owner, UnitFunctions *units)
    : QWidget(owner, Qt::Window), units_(units)
{
    btnSimulatedDrive_ = new QPushButton(this);
    btnSimulatedDrive_->setGeometry(twips::truncatedRect(360, 360, 3600, 615));
    connect(btnSimulatedDrive_, &QPushButton::clicked, this, &HicasActiveTestWindow::startSimulatedDrive);
    setFixedSize(twips::truncatedRect(0, 0, 360 + 3600 + 360, 360 + 615 + 360).size());
    applyLanguage();
}

UnitFunctions *HicasActiveTestWindow::units() const { return units_.data(); }

void HicasActiveTestWindow::applyLanguage()
{
    setWindowTitle(langText(texts::ActiveTestHICASCaption));
    btnSimulatedDrive_->setText(langText(texts::ActiveTestHICASSimulatedDrive));
}

void HicasActiveTestWindow::enableSimulatedDrive() { btnSimulatedDrive_->setEnabled(true); }

void HicasActiveTestWindow::startSimulatedDrive()
{
    btnSimulatedDrive_->setEnabled(false);
    UnitFunctions *u = units();
    if (!u)
        return;
    const ReceiveState state = u->link().state();
    if (state == kHicasIdle) {
        u->chains().beginSimulatedDrive();
    } else if (state == C::kHicasDisplay) {
        u->runState().setHicasTestFromDisplay(true);
        u->chains().beginSimulatedDrive();
    }
    // Any other state: the link switches the button on again when its stream runs.
}

void HicasActiveTestWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloaded_)
        return;
    unloaded_ = true;
    UnitFunctions *u = units();
    // A test stream being started afresh is the test's own.
    const ReceiveState state = u ? u->link().chainState() : ReceiveState();
    if (!u)
        return;
    const bool fromDisplay = u->runState().hicasTestFromDisplay();
    u->runState().setHicasTestFromDisplay(false);
    // The test stream ends with a reconnect; so does the idle link (the main window
    // disabled the HICAS buttons when it opened this window).
    if (state == C::kHicasTestStream || state == kHicasIdle) {
        u->reconnectHICAS();
        return;
    }
    if (!inTestChain(state))
        return; // a display's stream goes on
    // The chain is still under way: the unit may wait for the test register or value.
    // The link completes that exchange, the test never starts, and then the display's
    // stream resumes, or a test from idle ends with the reconnect.
    QPointer<UnitFunctions> units(u);
    u->link().endChain([units, fromDisplay] {
        if (!units)
            return;
        if (fromDisplay)
            units->chains().requestHicasDisplayData();
        else
            units->reconnectHICAS();
    });
}

void HicasActiveTestWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
