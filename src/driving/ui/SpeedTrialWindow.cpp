/*
 * Times acceleration runs over fixed or user-entered speed ranges from a stream of speeds. The
 * constructor lays out the window and loads the stored custom speeds; start() checks the entries,
 * locks them and arms the trial. While armed, checkSpeed() hands each speed with the ticked
 * options to trial_, shows the runs that ended and unticks them, and calls cancel() once nothing
 * is ticked. Options, result labels and the trial's option numbers share one index, where 3 is the
 * run to a custom speed and 4 the custom range. Closing stores the valid entries and ends the
 * link's chain.
 */
#include "driving/ui/SpeedTrialWindow.h"

#include "common/ui/FieldFocus.h"
#include "platform/Convert.h"
#include "common/Failure.h"
#include "common/ProgramTitle.h"
#include "common/ui/PlainLabel.h"
#include "common/ui/StallNotice.h"
#include "display/ui/Beeper.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Settings section of the three custom speeds. The constructor and closeEvent() must use the same
// keys in it.
const QString kTrial = QStringLiteral("Trial");

// Sized in pixels rather than points, so the text keeps its proportion to controls that are also
// placed in pixels.
QFont fontOf(int points, bool bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(twips::fontPixelSize(points));
    font.setBold(bold);
    return font;
}

// Takes 0xBBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
void setTextColour(QLabel *label, std::int32_t bgr)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colourFromBgr(bgr));
    label->setPalette(p);
}

QLineEdit *speedBox(QWidget *parent, double left, double top)
{
    auto *box = new QLineEdit(parent);
    box->setMaxLength(3);
    box->setAlignment(Qt::AlignCenter);
    box->setGeometry(twips::toPixels(left, top, 540, 330));
    return box;
}

} // namespace

SpeedTrialWindow::SpeedTrialWindow(QWidget *owner, ChainControl *link)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      link_(link)
{
    setFont(fontOf(8));
    frames_[0] = new QGroupBox(this);
    frames_[0]->setGeometry(twips::toPixels(120, 120, 2940, 2880));
    frames_[1] = new QGroupBox(this);
    frames_[1]->setGeometry(twips::toPixels(3180, 120, 1260, 2880));
    frames_[2] = new QGroupBox(this);
    frames_[2]->setGeometry(twips::toPixels(4560, 120, 1275, 1320));

    const char *optionCaptions[] = {"0 - 60", "0 - 100", "50 - 100", "0 -", ""};
    for (int k = 0; k < 5; ++k) {
        // Rows are 480 twips apart: 360, 840, 1320, 1800 and 2280. The last two check boxes are
        // narrower to leave room for the entry fields: row 3 ends at 180 + 720 = 900, where its
        // speed box begins.
        const double y = 360 + 480 * k;
        chcTime_[std::size_t(k)] = new QCheckBox(QString::fromLatin1(optionCaptions[k]), frames_[0]);
        chcTime_[std::size_t(k)]->setGeometry(twips::toPixels(180, y, k < 3 ? 2580 : k == 3 ? 720 : 330, 360));
        auto *result = new PlainLabel(QStringLiteral("0"), frames_[1]);
        result->setGeometry(twips::toPixels(60, y - 30, 1140, 420));
        result->setAlignment(Qt::AlignCenter);
        result->setFont(fontOf(12, true));
        lblTime_[std::size_t(k)] = result;
    }
    txtCustomSpeed_ = speedBox(frames_[0], 900, 360 + 480 * 3 + 15);
    // Row 4 from left to right: start box 540 to 1080, dash 1080 to 1380, stop box from 1380.
    txtCustomStart_ = speedBox(frames_[0], 540, 360 + 480 * 4 + 15);
    customRangeDash_ = new PlainLabel(QStringLiteral("-"), frames_[0]);
    customRangeDash_->setGeometry(twips::toPixels(1080, 360 + 480 * 4, 300, 360));
    customRangeDash_->setAlignment(Qt::AlignCenter);
    txtCustomStop_ = speedBox(frames_[0], 1380, 360 + 480 * 4 + 15);

    // Empty until a speed comes: a "0" would claim a car standing still.
    lblSpeed_ = new PlainLabel(frames_[2]);
    lblSpeed_->setGeometry(twips::toPixels(60, 300, 1155, 900));
    lblSpeed_->setAlignment(Qt::AlignCenter);
    lblSpeed_->setFont(fontOf(18, true));
    setTextColour(lblSpeed_, 0x0000FF);

    btnStart_ = new QPushButton(this);
    btnStart_->setGeometry(twips::toPixels(4560, 1920, 1275, 480));
    btnCancel_ = new QPushButton(this);
    btnCancel_->setGeometry(twips::toPixels(4560, 2520, 1275, 480));
    btnCancel_->setEnabled(false);
    lblMsg_ = new PlainLabel(this);
    lblMsg_->setGeometry(twips::toPixels(120, 3120, 5715, 360));
    lblMsg_->hide();
    connect(btnStart_, &QPushButton::clicked, this, &SpeedTrialWindow::start);
    connect(btnCancel_, &QPushButton::clicked, this, &SpeedTrialWindow::cancel);
    // The controls have fixed places and no layout, so the window keeps one size: 5955 / 15 = 397
    // by 3660 / 15 = 244 pixels.
    setFixedSize(twips::toPixels(0, 0, 5955, 3660).size());

    guarded([this] {
        txtCustomSpeed_->setText(unreadable::checkedText(kTrial, QStringLiteral("customSpd")));
        txtCustomStart_->setText(unreadable::checkedText(kTrial, QStringLiteral("customStart")));
        txtCustomStop_->setText(unreadable::checkedText(kTrial, QStringLiteral("customStop")));
        setCaptions();
    });
}

void SpeedTrialWindow::setCaptions()
{
    setWindowTitle(langText(texts::TrialCaption));
    frames_[0]->setTitle(langText(texts::TrialSelectFrame));
    frames_[1]->setTitle(langText(texts::TrialResultFrame));
    frames_[2]->setTitle(langText(texts::TrialSpeedFrame));
    lblMsg_->setText(langText(texts::TrialStartHint));
    btnCancel_->setText(langText(texts::TrialCancel));
    btnStart_->setText(langText(texts::TrialActivate));
}

// The button itself holds the armed state; there is no separate flag. Enabling or disabling it
// anywhere else would arm or disarm the trial.
bool SpeedTrialWindow::armed() const { return !btnStart_->isEnabled(); }

void SpeedTrialWindow::start()
{
    guarded([this] {
        // Reports a bad entry, puts the focus back into its box and leaves the stored speed alone;
        // only a valid text is converted.
        auto readSpeed = [](QLineEdit *box, float &into) {
            if (!driving::SpeedTrial::validSpeedText(box->text())) {
                msgbox::show(langText(texts::TrialInvalidSpeed), programTitle(),
                             msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
                field_focus::returnTo(box);
                return false;
            }
            into = box->text().toFloat();
            return true;
        };
        if (chcTime_[3]->isChecked() && !readSpeed(txtCustomSpeed_, trial_.customSpeed))
            return;
        // Boxes of unticked options are not checked. The && stops at the first bad box, so one
        // press brings up one message.
        if (chcTime_[4]->isChecked()
            && !(readSpeed(txtCustomStart_, trial_.customStartSpeed) && readSpeed(txtCustomStop_, trial_.customStopSpeed)))
            return;
        // A range that ends where it starts has no time to take.
        if (chcTime_[4]->isChecked() && !(trial_.customStopSpeed > trial_.customStartSpeed)) {
            // Ranges such as 60 to 60 or 100 to 60 end here, before anything is armed or cleared.
            msgbox::show(langText(texts::TrialStopNotAboveStart), programTitle(),
                         msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
            field_focus::returnTo(txtCustomStop_);
            return;
        }
        trial_.clear();
        noTimeShown_ = false;
        // From here on armed() is true. With no option ticked, the next speed finds nothing
        // pending and cancels again.
        btnStart_->setEnabled(false);
        btnCancel_->setEnabled(true);
        lblMsg_->setText(langText(texts::TrialStartHint));
        lblMsg_->show();
        lockInputs(true);
        clearResults();
    });
}

// Serves both the Cancel button and the end of the last run. The result labels are left alone, so
// times already taken stay readable until the next start() clears them.
void SpeedTrialWindow::cancel()
{
    btnCancel_->setEnabled(false);
    btnStart_->setEnabled(true);
    // Why a run shows no time stays with its empty result; the start hint goes.
    if (!noTimeShown_)
        lblMsg_->hide();
    lockInputs(false);
    trial_.clear();
    for (QCheckBox *option : chcTime_)
        option->setChecked(false);
    beeper::current().beep();
}

void SpeedTrialWindow::lockInputs(bool locked)
{
    for (QCheckBox *option : chcTime_)
        option->setEnabled(!locked);
    for (QLineEdit *box : {txtCustomSpeed_, txtCustomStart_, txtCustomStop_})
        box->setEnabled(!locked);
}

void SpeedTrialWindow::clearResults()
{
    for (QLabel *result : lblTime_) {
        result->setText(QStringLiteral("0"));
        setTextColour(result, 0x000000);
    }
}

// Shows the speed even when no trial is armed.
void SpeedTrialWindow::checkSpeed(const float &speed)
{
    guarded([this, speed] {
        lblSpeed_->setText(convert::generalText(speed));
        if (!armed())
            return;
        std::array<bool, driving::SpeedTrial::OptionCount> ticked{};
        bool pending = false;
        // The assignment is done first, then its value is merged into pending, which therefore
        // tells whether anything was ticked before this speed was checked.
        for (std::size_t k = 0; k < ticked.size(); ++k)
            pending |= ticked[k] = chcTime_[k]->isChecked();
        for (const auto &done : trial_.check(speed, ticked, tick::now())) {
            QLabel *result = lblTime_[std::size_t(done.option)];
            setTextColour(result, 0xFF0000);
            // An ended run is unticked, so the next speed no longer offers it to the trial.
            chcTime_[std::size_t(done.option)]->setChecked(false);
            if (done.noTime != driving::SpeedTrial::NoTime::None) {
                result->setText(QString());
                noTimeShown_ = true;
                // The reason replaces the start hint. If several runs end without a time, the last
                // one's reason is the one left showing.
                lblMsg_->setText(langText(done.noTime == driving::SpeedTrial::NoTime::AlreadyMoving
                                              ? texts::TrialAlreadyMoving
                                              : texts::TrialStopNotAboveStart));
                continue;
            }
            result->setText(driving::SpeedTrial::resultText(done.seconds));
        }
        // With a single option ticked, the speed that ends its run still counts as pending; the
        // speed after it finds no ticks and disarms the window.
        if (!pending)
            cancel();
    });
}

void SpeedTrialWindow::showNoData(nodata::Cause cause)
{
    // The speed shown last is not the car's speed now; the next one shows again.
    if (cause != nodata::Cause::None)
        lblSpeed_->clear();
    // Also called for None. An armed trial stays armed while data is missing.
    stallnotice::show(this, nodata::notice(cause, langText(texts::TrialNoData)));
}

void SpeedTrialWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloaded_)
        return;
    // A widget can get more than one close event; the flag lets the saving and endChain() happen
    // only once.
    unloaded_ = true;
    guarded([this] {
        // A box that Activate would refuse keeps the speed stored before: the next start
        // would otherwise name the user's own half-typed entry as a spoiled setting.
        const auto keep = [](const char *key, const QLineEdit *box) {
            if (driving::SpeedTrial::validSpeedText(box->text()))
                settings::write(kTrial, QLatin1String(key), box->text());
        };
        keep("customSpd", txtCustomSpeed_);
        keep("customStart", txtCustomStart_);
        keep("customStop", txtCustomStop_);
        settings::sync();
    });
    // Stands outside the guarded block and after it, so the speeds are dealt with before the chain
    // is ended.
    if (link_)
        link_->endChain();
}

void SpeedTrialWindow::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not close on Escape by itself. Going through close() brings the key to
    // closeEvent(), so the entries are stored as with the close button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
