#include "units/ui/HicasLoggingWindow.h"

#include "common/Failure.h"
#include "common/ui/PlainLabel.h"
#include "common/ui/Twips.h"
#include "lang/Texts.h"
#include "units/HicasAirBagChains.h"
#include "units/HicasLogFile.h"
#include "units/UnitFrames.h"

#include <cstdint>

namespace {

// The receive states of the HICAS logging chain, its stream and the stop Browse sends.
bool inLoggingChain(ReceiveState state)
{
    using C = HicasAirBagChains;
    for (ReceiveState s : std::initializer_list<ReceiveState>{C::kHicasLogStop, C::kHicasLogCommand, C::kHicasLogging, C::kHicasStopped})
        if (state == s)
            return true;
    return false;
}

} // namespace

HicasLoggingWindow::HicasLoggingWindow(QWidget *owner, UnitFunctions *units)
    : DataLogWindow(owner, texts::HicasLogCaption, {600, 240, 1035}), units_(units)
{
    setObjectName(QStringLiteral("HicasLoggingWindow"));
    lblInfo_ = new PlainLabel(this);
    lblInfo_->setGeometry(twips::rect(240, 180, 9855, 255));

    setFixedSize(twips::px(10335), twips::px(2295));
    loadSettings();
}

HicasLoggingWindow::~HicasLoggingWindow()
{
    // Destroyed with its owner without a close: the display stream no longer calls a
    // window that is gone.
    if (!unloaded())
        if (UnitFunctions *u = units())
            u->runState().setHicasLogging(false);
}

UnitFunctions *HicasLoggingWindow::units() const { return units_.data(); }

void HicasLoggingWindow::loadSettings()
{
    guarded([this] { loadLocation(); });
    applyLanguage();
}

void HicasLoggingWindow::applyLanguage()
{
    setLocationCaptions();
    lblInfo_->setText(langText(texts::HicasLogInfo));
}

QStringList HicasLoggingWindow::columnsAtStart()
{
    return hicaslog::captions(units_ ? units_->preferences().mph() : UserPreferences::defaults().mph());
}

QStringList HicasLoggingWindow::recordFields() { return hicaslog::recordFields(hicasValues, hicasFlags); }

void HicasLoggingWindow::leaveStream()
{
    // The logging chain and its stream end with a reconnect, also when the chain is
    // still waiting for its echoes or its stream is being started afresh; a display
    // stream goes on without this window.
    if (UnitFunctions *u = units()) {
        if (inLoggingChain(u->link().chainState()))
            u->reconnectHICAS();
    }
    if (UnitFunctions *u = units())
        u->runState().setHicasLogging(false);
}
