#include "units/ui/frmDataLogHICAS.h"

#include "common/Failure.h"
#include "common/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "common/ui/Twips.h"
#include "lang/Texts.h"
#include "units/HicasAirBagChains.h"
#include "units/HicasLogFile.h"
#include "units/UnitFrames.h"

#include <cstdint>

namespace {

// The receive states of the HICAS logging chain, its stream and the stop Browse sends.
bool inLoggingChain(int state)
{
    using C = HicasAirBagChains;
    for (int s : {C::kHicasLogStop, C::kHicasLogCommand, C::kHicasLogging, C::kHicasStopped})
        if (state == s)
            return true;
    return false;
}

} // namespace

frmDataLogHICAS::frmDataLogHICAS(QWidget *owner, UnitFunctions *units)
    : DataLogWindow(owner, texts::HicasLogCaption, {600, 240, 1035}), units_(units), ownUnits_(units != nullptr)
{
    setObjectName(QStringLiteral("frmDataLogHICAS"));
    lblInfo_ = new PlainLabel(this);
    lblInfo_->setGeometry(twips::rect(240, 180, 9855, 255));

    setFixedSize(twips::px(10335), twips::px(2295));
    Form_Load();
}

frmDataLogHICAS::~frmDataLogHICAS()
{
    // Destroyed with its owner without a close: the display stream no longer calls a
    // window that is gone.
    if (!unloaded())
        shared().DataLogHICAS = false;
}

UnitFunctions *frmDataLogHICAS::units() const { return ownUnits_ ? units_.data() : UnitFunctions::instance(); }

void frmDataLogHICAS::Form_Load()
{
    guarded([this] { loadLocation(); });
    applyLanguage();
}

void frmDataLogHICAS::applyLanguage()
{
    setLocationCaptions();
    lblInfo_->setText(langText(texts::HicasLogInfo));
}

QStringList frmDataLogHICAS::columnsAtStart() { return hicaslog::captions(shared().mph); }

QStringList frmDataLogHICAS::recordFields() { return hicaslog::recordFields(hicasValues, hicasFlags); }

void frmDataLogHICAS::leaveStream()
{
    // The logging chain and its stream end with a reconnect, also when the chain is
    // still waiting for its echoes; a display stream goes on without this window.
    if (UnitFunctions *u = units()) {
        if (inLoggingChain(u->link().ReadMode))
            u->reconnectHICAS();
    }
    shared().DataLogHICAS = false;
}
