/*
 * Ties the wide-band tab's controls to the link and passes what the link reports on to the tab and
 * the wide-band windows. Clicks go down to the link or open a window; the link answers through the
 * WideBandView overrides, which write the labels, the activity bar and the windows. The windows
 * are looked up by name at each call, so no pointer to one is kept here. The silent state is
 * remembered, so that a window opened later can be told of it.
 */
#include "driving/ui/WideBandFunctions.h"

#include "params/UserPreferences.h"
#include "common/ProgramTitle.h"
#include "common/ui/FeatureWindows.h"
#include "common/ui/StallNotice.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "display/ui/PictureBox.h"
#include "driving/ui/WideBandWindow.h"
#include "driving/ui/ModernWideBandWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// The same names serve to register, show and find a window; if they differed, an open window would
// get no refresh.
const QString kClassic = QStringLiteral("WideBandWindow");
const QString kModern = QStringLiteral("ModernWideBandWindow");

void setLabelColour(QLabel *label, std::initializer_list<QPalette::ColorRole> roles, std::int32_t bgr)
{
    // Works on a copy of the label's own palette, so roles not listed keep their colours: a new
    // background leaves the text colour alone.
    QPalette pal = label->palette();
    const QColor colour = colourFromBgr(bgr, QPalette());
    for (QPalette::ColorRole role : roles)
        pal.setColor(role, colour);
    label->setPalette(pal);
}

} // namespace

void registerWideBandWindows(std::function<const WideBandReadings *()> readings)
{
    // Each factory holds its own copy of `readings`, because it is called long after this function
    // has returned.
    feature::registerWindow(kClassic, [readings](QWidget *owner) { return new WideBandWindow(owner, readings()); });
    feature::registerWindow(kModern,
                            [readings](QWidget *owner) { return ModernWideBandWindow::create(owner, readings()); });
}

// The link gets `*this` while activity_, declared after it, is not yet built: the link's
// constructor must not call setProgress2.
WideBandFunctions::WideBandFunctions(const WideBandTab &tab, WideBandControl &mts, WideBandReadings &readings,
                                     const UserPreferences &prefs, QWidget *owner)
    : QObject(owner), tab_(tab), prefs_(prefs), owner_(owner), link_(*this, mts, readings), activity_(tab.activity)
{
    connect(tab_.connect, &QPushButton::clicked, this, [this] { connectWideBand(); });
    connect(tab_.afr, &QPushButton::clicked, this, [this] { showAirFuelRatio(); });
    // Shown once the link's handler has returned: a box's own event loop must not run a
    // receive handler again inside itself.
    connect(&link_, &WideBandLink::notice, this, [this](const WideBandNotice &notice) {
        // The notice is captured by value, since the signal's reference is gone when the timer
        // fires. With `this` as context, the call is dropped if this object is destroyed first.
        QTimer::singleShot(0, this, [notice] { msgbox::show(notice.text, notice.title, msgbox::Buttons::Ok, notice.icon); });
    });
    // The notice label may be absent; the buttons and the two text labels are used without a check
    // and must be given.
    if (tab_.notice)
        tab_.notice->hide();
}

WideBandFunctions::~WideBandFunctions() = default;

void WideBandFunctions::showAirFuelRatio()
{
    // The design is read at each click, so a changed preference counts from the next click on.
    feature::show(prefs_.modernGauges() ? kModern : kClassic, owner_);
    // A window opened while the controller is silent says so at once.
    if (controllerSilent_)
        showSilenceNotice();
}

void WideBandFunctions::showControllerSilent(bool silent)
{
    controllerSilent_ = silent;
    showSilenceNotice();
}

void WideBandFunctions::showSilenceNotice()
{
    // The end of a silence takes the same path: the empty text clears and hides the label and goes
    // to the windows as well.
    const QString text = controllerSilent_ ? langText(texts::WbControllerSilent) : QString();
    if (tab_.notice) {
        tab_.notice->setText(text);
        tab_.notice->setVisible(controllerSilent_);
    }
    // Both names are tried, whatever the preference says now: a window opened under the earlier
    // choice may still be there.
    for (const QString &name : {kClassic, kModern})
        if (QWidget *w = feature::find(name))
            stallnotice::show(w, text);
}

QString WideBandFunctions::romVersion() const { return tab_.version->text(); }

void WideBandFunctions::setRomVersion(const QString &text) { tab_.version->setText(text); }

QString WideBandFunctions::afrText() const { return tab_.ratio->text(); }

void WideBandFunctions::setAfrText(const QString &text) { tab_.ratio->setText(text); }

void WideBandFunctions::setAfrBackColor(std::int32_t bgr)
{
    setLabelColour(tab_.ratio, {QPalette::Window, QPalette::Base}, bgr);
}

void WideBandFunctions::setAfrForeColor(std::int32_t bgr)
{
    setLabelColour(tab_.ratio, {QPalette::WindowText, QPalette::Text}, bgr);
}

bool WideBandFunctions::afrButtonEnabled() const { return tab_.afr->isEnabled(); }

void WideBandFunctions::setAfrButtonEnabled(bool enabled) { tab_.afr->setEnabled(enabled); }

void WideBandFunctions::setProgress2(int value) { activity_.setValue(value); }

void WideBandFunctions::refreshWindows()
{
    // A hidden window is passed over, so the classic chart gains no points while its window is
    // hidden.
    if (auto *classic = qobject_cast<WideBandWindow *>(feature::find(kClassic)); classic && classic->isVisible())
        classic->WBO2show();
    if (auto *modern = qobject_cast<ModernWideBandWindow *>(feature::find(kModern)); modern && modern->isVisible())
        modern->WBO2show();
}

void WideBandFunctions::refreshStatus()
{
    // Calls showStatus instead of WBO2show, so a status without a ratio adds no point to the
    // classic chart.
    if (auto *classic = qobject_cast<WideBandWindow *>(feature::find(kClassic)); classic && classic->isVisible())
        classic->showStatus();
    if (auto *modern = qobject_cast<ModernWideBandWindow *>(feature::find(kModern)); modern && modern->isVisible())
        modern->showStatus();
}
