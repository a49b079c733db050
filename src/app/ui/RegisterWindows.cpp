#include "app/ui/RegisterWindows.h"

#include "app/ui/Form2.h"
#include "common/ui/FeatureWindows.h"
#include "display/ui/Form1.h"
#include "driving/ui/WideBandFunctions.h"
#include "driving/ui/frmTimeTrial.h"
#include "driving/ui/frmTrip.h"
#include "display/ui/frmDashboard.h"
#include "display/ui/frmDashboardModern.h"
#include "display/ui/frmDataDisplayModern.h"
#include "link/ui/Form3.h"
#include "logs/ui/frmDataLog.h"
#include "logs/ui/frmDataReplay.h"
#include "logs/ui/frmDataReplayModern.h"
#include "logs/ui/frmLogAnalyzer.h"
#include "settings/ui/frmColor.h"
#include "settings/ui/frmDashSetup.h"
#include "settings/ui/frmParamSettings.h"
#include "settings/ui/frmPreferences.h"
#include "settings/ui/frmSettings.h"
#include "tools/ui/frmAdrWatch.h"
#include "tools/ui/frmMapTrace.h"
#include "tools/ui/frmRomData.h"
#include "tools/ui/frmActiveTest.h"
#include "tools/ui/frmSelfDiag.h"
#include "units/ui/UnitWindows.h"

namespace {

// The windows get the main window's link and view as they open; before the main
// window exists (or after it is gone) they get none and send nothing.
EcuLink *mainLink()
{
    Form2 *main = Form2::instance();
    return main ? &main->link() : nullptr;
}

MainView *mainView() { return Form2::instance(); }

} // namespace

void registerFeatureWindows()
{
    feature::registerWindow(QStringLiteral("Form3"), [](QWidget *owner) { return new Form3(owner); });
    feature::registerWindow(QStringLiteral("Form1"), [](QWidget *owner) { return Form1::create(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmDashboard"), [](QWidget *owner) { return new frmDashboard(owner, mainLink()); });
    // The anti-aliased windows come back empty when their drawing session cannot start.
    feature::registerWindow(QStringLiteral("frmDashboardModern"),
                            [](QWidget *owner) { return frmDashboardModern::create(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmDataDisplayModern"),
                            [](QWidget *owner) { return frmDataDisplayModern::create(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmDataLog"), [](QWidget *owner) { return new frmDataLog(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmSelfDiag"), [](QWidget *owner) { return new frmSelfDiag(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmActiveTest"),
                            [](QWidget *owner) { return new frmActiveTest(owner, mainLink(), mainView()); });
    feature::registerWindow(QStringLiteral("frmRomData"), [](QWidget *owner) { return new frmRomData(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmAdrWatch"), [](QWidget *owner) { return new frmAdrWatch(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmMapTrace"),
                            [](QWidget *owner) { return new frmMapTrace(owner, mainLink(), mainView()); });
    feature::registerWindow(QStringLiteral("frmSettings"), [](QWidget *owner) { return new frmSettings(owner); });
    feature::registerWindow(QStringLiteral("frmDashSetup"), [](QWidget *owner) { return new frmDashSetup(owner); });
    feature::registerWindow(QStringLiteral("frmParamSettings"),
                            [](QWidget *owner) { return new frmParamSettings(owner); });
    feature::registerWindow(QStringLiteral("frmPreferences"), [](QWidget *owner) { return new frmPreferences(owner); });
    feature::registerWindow(QStringLiteral("frmColor"), [](QWidget *owner) { return new frmColor(owner); }, true);
    feature::registerWindow(QStringLiteral("frmTimeTrial"), [](QWidget *owner) { return new frmTimeTrial(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmTrip"), [](QWidget *owner) { return new frmTrip(owner, mainLink()); });
    feature::registerWindow(QStringLiteral("frmDataReplay"), &frmDataReplay::create);
    feature::registerWindow(QStringLiteral("frmDataReplayModern"), &frmDataReplayModern::create);
    feature::registerWindow(QStringLiteral("frmLogAnalyzer"), [](QWidget *owner) { return new frmLogAnalyzer(owner); });
    registerUnitWindows();
    registerWideBandWindows();
}
