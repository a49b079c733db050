/*
 * Lets the user tick parameters and switch bits and turns the ticks into the columns and records
 * of the base window's log. The boxes form one list, parameters first and register bits after
 * them, so box boxParam_.size() + m belongs to boxReg_[m]. At START columnsAtStart copies the
 * ticked numbers into logParams_ and logRegs_, and recordFields reads the live values of just
 * those, in the same order. The ticks are kept in the settings, and leaveStream settles what
 * happens to the stream when the window closes.
 */
#include "logs/ui/EngineLoggingWindow.h"

#include "common/Failure.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "common/ui/Twips.h"
#include "display/LiveDataStates.h"
#include "display/RequestList.h"
#include "lang/Texts.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

using twips::px;

const QString kSection = QStringLiteral("DataLog");

// The logging-only chain, from its entry to its stream.
bool inLoggingChain(ReceiveState state)
{
    using S = LiveDataStates;
    return state == S::kLogEntry || state == S::kLogCommand || state == S::kLogEcho || state == S::kLogging;
}

// In twips, and equal to the width the base class gives its location frame, so the two frames line
// up.
constexpr int kFrameWidth = 9855;
// Designed 1800 wide; the whole column but a small gap keeps longer names readable.
constexpr int kBoxWidth = 1860;
constexpr int kBoxHeight = 255;
constexpr int kBoxesPerColumn = 8;

// A column is filled downwards before the next one begins: box 10 is in column 1, row 2, so its
// left is 1 * 1900 + 240 = 2140 and its top 2 * 360 + 480 = 1200 twips.
int boxLeft(int k) { return (k / kBoxesPerColumn) * 1900 + 240; }
int boxTop(int k) { return (k % kBoxesPerColumn) * 360 + 480; }

QString tickText(bool ticked) { return ticked ? QStringLiteral("1") : QStringLiteral("0"); }

// A box's stored state: "1" ticks it; one that is neither "0" nor "1" counts as missing,
// which ticks it as a new box is.
bool ticked(const QString &key) { return unreadable::checkedText(kSection, key, QStringLiteral("1")) == QLatin1String("1"); }

} // namespace

// selections_ is a reference and a given `live` is kept as a pointer, so both objects must outlive
// the window. A LiveValues made here is a child of the window and goes with it.
EngineLoggingWindow::EngineLoggingWindow(QWidget *owner, ChainControl *link, const LiveValues *live,
                                         const GaugeSelections *selections)
    : DataLogWindow(owner, texts::DataLogCaption, {3960, 360, 975}), link_(link),
      live_(live ? live : new LiveValues(this)), selections_(selections ? *selections : GaugeSelections::none())
{
    selectionBox_ = new QGroupBox(this);
    selectionBox_->setGeometry(twips::rect(240, 240, kFrameWidth, 3495));

    // The designed first box; the others are made while loading.
    makeBox(0, QString());
    // Stays hidden until loadSettings calls makeBox(0, ...) again, which reuses this box, gives it
    // a caption and shows it.
    chcLog_[0]->hide();

    setFixedSize(px(10320), px(5640));
    loadSettings();
}

void EngineLoggingWindow::makeBox(int k, const QString &caption)
{
    // Only one box is added per call, so k may be at most the present number of boxes. A new box
    // starts disabled, and loadSettings enables the ones that can be logged.
    if (std::size_t(k) >= chcLog_.size()) {
        auto *box = new QCheckBox(selectionBox_);
        box->setEnabled(false);
        chcLog_.push_back(box);
    }
    QCheckBox *box = chcLog_[std::size_t(k)];
    box->setGeometry(twips::rect(boxLeft(k), boxTop(k), kBoxWidth, kBoxHeight));
    box->setText(caption);
    box->setToolTip(caption);
    box->show();
}

void EngineLoggingWindow::loadSettings()
{
    guarded([this] {
        const SharedData &data = shared();
        // Sized for the largest case and cut to the used length further down.
        boxParam_.assign(kCatalogueSize, 0);
        boxReg_.assign(kRegBitCount, 0);

        loadLocation();

        // A key that reads as empty is stored as "1", so an entry without a setting starts out
        // ticked. This covers every number, including those that get no box.
        for (int p = 0; p < kCatalogueSize; ++p)
            if (settings::read(kSection, QStringLiteral("Param%1").arg(p)).isEmpty())
                settings::write(kSection, QStringLiteral("Param%1").arg(p), QStringLiteral("1"));
        for (int r = 0; r < kRegBitCount; ++r)
            if (settings::read(kSection, QStringLiteral("Reg%1").arg(r)).isEmpty())
                settings::write(kSection, QStringLiteral("Reg%1").arg(r), QStringLiteral("1"));

        // Runs on through both loops, which is what puts the register boxes straight after the
        // parameter boxes.
        int k = 0;
        int params = 0;
        for (int p = 0; p < kCatalogueSize; ++p) {
            const GaugeInfo &info = data.catalogue()[std::size_t(p)];
            if (!info.isValid())
                continue;
            makeBox(k++, info.Name());
            boxParam_[std::size_t(params++)] = std::uint8_t(p);
        }
        int regs = 0;
        for (int r = 0; r < kRegBitCount; ++r) {
            const RegInfo &bit = data.registerBits()[std::size_t(r)];
            if (!bit.isValid || bit.Name.isEmpty())
                continue;
            makeBox(k++, bit.Name);
            boxReg_[std::size_t(regs++)] = std::uint8_t(r);
        }
        // The cut must come before the loops below: boxParam_.size() is the offset of the first
        // register box, and the unused tail would shift it.
        boxParam_.resize(std::size_t(params));
        boxReg_.resize(std::size_t(regs));

        // Columns beyond the fifth would be cut off by the frame: widen frames and window.
        const int right = k > 0 ? boxLeft(k - 1) + kBoxWidth + 240 : 0;
        // The right edge includes a margin of 240. With 32 boxes the last column starts at 5940,
        // giving 8040, and the designed size stays; with 33 it starts at 7840, giving 9940, so the
        // frames grow to 9940 and the window to 10420 twips.
        if (right > kFrameWidth) {
            selectionBox_->resize(px(right), selectionBox_->height());
            locationBox()->resize(px(right), locationBox()->height());
            setFixedSize(px(right + 480), height());
        }

        // Only a parameter chosen in one of the display cells gets an enabled box. The others stay
        // disabled and unticked, and so cannot become columns.
        for (int cell = 0; cell < kDisplayCells; ++cell)
            for (std::size_t b = 0; b < boxParam_.size(); ++b)
                if (boxParam_[b] == selections_.gaugeSelection()[std::size_t(cell)])
                    chcLog_[b]->setEnabled(true);
        // The entries for the switch registers follow those of the display cells in the selection,
        // and 1 means chosen. The inner loop runs to its end because several bits may belong to
        // one register.
        for (std::size_t i = 0; i < std::size(requests::kSwitchRegisters); ++i) {
            if (selections_.gaugeSelection()[kDisplayCells + i] != 1)
                continue;
            for (std::size_t m = 0; m < boxReg_.size(); ++m)
                if (data.registerBits()[boxReg_[m]].iniStr == requests::kSwitchRegisters[i])
                    chcLog_[boxParam_.size() + m]->setEnabled(true);
        }

        // Ticks are restored after the enabling above, since a disabled box has to stay unticked
        // whatever is stored for it.
        for (std::size_t b = 0; b < boxParam_.size(); ++b)
            if (chcLog_[b]->isEnabled() && ticked(QStringLiteral("Param%1").arg(boxParam_[b])))
                chcLog_[b]->setChecked(true);
        for (std::size_t m = 0; m < boxReg_.size(); ++m) {
            QCheckBox *box = chcLog_[boxParam_.size() + m];
            if (box->isEnabled() && ticked(QStringLiteral("Reg%1").arg(boxReg_[m])))
                box->setChecked(true);
        }
    });
    setCaptions();
}

void EngineLoggingWindow::setCaptions()
{
    setLocationCaptions();
    selectionBox_->setTitle(langText(texts::DataLogSelectFrame));
    // Replaces the fixed button texts given by the base constructor.
    btnStart()->setText(langText(texts::DataLogStart));
    btnStop()->setText(langText(texts::DataLogStop));
}

void EngineLoggingWindow::loggingChanged(bool on)
{
    // A tick changed while logging would shift the columns against the header.
    selectionBox_->setEnabled(!on);
}

// Captions and numbers are collected in the same pass, so header and records cannot differ in
// order. The lists are cleared first because an earlier START, even one that failed, has left its
// numbers in them.
QStringList EngineLoggingWindow::columnsAtStart()
{
    QStringList captions;
    logParams_.clear();
    logRegs_.clear();
    for (std::size_t b = 0; b < boxParam_.size(); ++b)
        if (chcLog_[b]->isChecked()) {
            captions << chcLog_[b]->text();
            logParams_.push_back(boxParam_[b]);
        }
    for (std::size_t m = 0; m < boxReg_.size(); ++m)
        if (QCheckBox *box = chcLog_[boxParam_.size() + m]; box->isChecked()) {
            captions << box->text();
            logRegs_.push_back(boxReg_[m]);
        }
    return captions;
}

// Called only after the file was created, so the ticks of a START that failed are not stored.
void EngineLoggingWindow::logStarted()
{
    for (std::size_t b = 0; b < boxParam_.size(); ++b)
        settings::write(kSection, QStringLiteral("Param%1").arg(boxParam_[b]), tickText(chcLog_[b]->isChecked()));
    for (std::size_t m = 0; m < boxReg_.size(); ++m)
        settings::write(kSection, QStringLiteral("Reg%1").arg(boxReg_[m]),
                        tickText(chcLog_[boxParam_.size() + m]->isChecked()));
}

// Works from the lists fixed at START and not from the boxes, parameters first and then bits, as
// in the header.
QStringList EngineLoggingWindow::recordFields()
{
    QStringList fields;
    fields.reserve(qsizetype(logParams_.size() + logRegs_.size()));
    for (std::uint8_t p : logParams_)
        fields << datalog::valueText(live_->value(p));
    for (std::uint8_t r : logRegs_)
        fields << live_->lampText(r);
    return fields;
}

void EngineLoggingWindow::leaveStream()
{
    if (!link_)
        return;
    // A display's stream goes on without the log; the logging-only chain ends, also while
    // it is still asking for registers or being started afresh, or the stream would start
    // with no window to take it.
    if (link_->switchStream(LiveDataStates::kShowingAndLogging, LiveDataStates::kShowing))
        return;
    // Reached when there was no combined stream to switch back. The state check keeps this window
    // from ending a chain that does something other than logging.
    if (inLoggingChain(link_->chainState()))
        link_->endChain();
}
