/*
 * Lets the user tick parameters and switch registers, then appends their current values to a text
 * log, one line per record. Loading builds one tick box per named catalogue entry, parameters
 * first and registers after them, and that order is shared by the boxes, the header line and the
 * fields of each record. START freezes the ticked set and creates the file, after which each
 * saveLogData call reads the shared data and writes one record until STOP, a lost link, an ended
 * stream, a failed write or a close ends the log. Whether a log is running is read from the STOP
 * button's enabled state, so the buttons and the file must change together. Folder and ticks are
 * kept in the settings store between sessions.
 */
#include "logs/ui/frmDataLog.h"

#include "common/Failure.h"
#include "common/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "display/RequestList.h"
#include "lang/Texts.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/LogSaveDialog.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kSection = QStringLiteral("DataLog");

// The receive states of the streams that feed the window.
constexpr int kShowing = 2;
// Closing the window turns this state back into kShowing, so a display keeps its stream while the
// logging part is dropped.
constexpr int kShowingAndLogging = 4;
constexpr int kLoggingOnly = 3;
// Both ends belong to the range: in states 121, 122 and 123 the logging-only chain is still asking
// for registers, and Form_Unload ends it there too.
constexpr int kFirstLoggingRequest = 121;
constexpr int kLastLoggingRequest = 123;
const QString kTitle = QStringLiteral("Dazide Torvane I");

// The window is designed in twips, 15 to the pixel.
int px(int twips) { return qRound(twips / 15.0); }
QRect twipRect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

constexpr int kFrameWidth = 9855;
// Designed 1800 wide; the whole column but a small gap keeps longer names readable.
constexpr int kBoxWidth = 1860;
constexpr int kBoxHeight = 255;
constexpr int kBoxesPerColumn = 8;

// Boxes fill a column of eight downwards before the next column starts. Box 9 is in column 1, row
// 1: left 1 * 1900 + 240 = 2140, top 1 * 360 + 480 = 840. The column step of 1900 leaves 40 twips
// beside a box of 1860.
int boxLeft(int k) { return (k / kBoxesPerColumn) * 1900 + 240; }
int boxTop(int k) { return (k % kBoxesPerColumn) * 360 + 480; }

// Shown once the current event (often the serial receive event) is over, and
// even when the window is gone by then.
void reportLater(const QString &text, msgbox::Icon icon)
{
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [text, icon] { msgbox::show(text, QStringLiteral("Error!"), msgbox::Buttons::Ok, icon); });
}

// Gives a folder with forward slashes and a closing slash, so a file name can be appended
// directly. A folder that already ends in one is not given a second.
QString withSeparator(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

frmDataLog::frmDataLog(QWidget *owner, EcuLink *link) : QWidget(owner, Qt::Window), link_(link)
{
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    Frame1_ = new QGroupBox(this);
    Frame1_->setGeometry(twipRect(240, 240, kFrameWidth, 3495));
    Frame2_ = new QGroupBox(this);
    Frame2_->setGeometry(twipRect(240, 3960, kFrameWidth, 1455));

    Label1_ = new PlainLabel(QStringLiteral("Directory:"), Frame2_);
    Label1_->setGeometry(twipRect(360, 410, 975, 255));
    lblDirectory_ = new PlainLabel(Frame2_);
    lblDirectory_->setGeometry(twipRect(1320, 360, 7455, 375));
    lblDirectory_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDirectory_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnBrowse_ = new QPushButton(QStringLiteral("Browse"), Frame2_);
    btnBrowse_->setGeometry(twipRect(8880, 360, 855, 375));
    Label2_ = new PlainLabel(QStringLiteral("File Name:"), Frame2_);
    Label2_->setGeometry(twipRect(240, 900, 975, 255));
    txtPath_ = new QLineEdit(Frame2_);
    txtPath_->setGeometry(twipRect(1320, 840, 2175, 375));
    btnStart_ = new QPushButton(QStringLiteral("START"), Frame2_);
    btnStart_->setGeometry(twipRect(4080, 840, 1215, 375));
    btnStop_ = new QPushButton(QStringLiteral("STOP"), Frame2_);
    btnStop_->setGeometry(twipRect(6360, 840, 1215, 375));
    btnStop_->setEnabled(false);

    // The designed first box; the others are made while loading.
    makeBox(0, QString());
    // Hidden until makeBox(0, ...) reuses it for the first valid entry; with no valid entry the
    // frame stays empty.
    chcLog_[0]->hide();

    connect(btnBrowse_, &QPushButton::clicked, this, &frmDataLog::btnBrowse_Click);
    connect(btnStart_, &QPushButton::clicked, this, &frmDataLog::btnStart_Click);
    connect(btnStop_, &QPushButton::clicked, this, &frmDataLog::btnStop_Click);

    setFixedSize(px(10320), px(5640));
    // Must come last: it fills the labels, the name field and the boxes created above.
    Form_Load();
}

frmDataLog::~frmDataLog()
{
    // Destroyed with its owner without a close: the file still ends after its last record.
    if (!unloaded_)
        closeLog();
}

// Places box k, creating it when it does not exist yet. One call adds at most one box, so k may
// never skip ahead of the number of boxes; Form_Load counts up by one. A new box starts disabled
// and is enabled only if its value is selected for display.
void frmDataLog::makeBox(int k, const QString &caption)
{
    if (std::size_t(k) >= chcLog_.size()) {
        auto *box = new QCheckBox(Frame1_);
        box->setEnabled(false);
        chcLog_.push_back(box);
    }
    QCheckBox *box = chcLog_[std::size_t(k)];
    box->setGeometry(twipRect(boxLeft(k), boxTop(k), kBoxWidth, kBoxHeight));
    box->setText(caption);
    box->setToolTip(caption);
    box->show();
}

void frmDataLog::setFolder(const QString &folder)
{
    // Paths are built from this full text, never from the label, which may hold a shortened one.
    folder_ = folder;
    // A long folder keeps both ends readable; the whole of it is in the tooltip.
    const int room = lblDirectory_->contentsRect().width() - 6;
    lblDirectory_->setText(lblDirectory_->fontMetrics().elidedText(folder, Qt::ElideMiddle, room));
    lblDirectory_->setToolTip(folder);
}

void frmDataLog::Form_Load()
{
    guarded([this] {
        const SharedData &data = shared();
        // Both maps start at their largest possible size, are filled from the front and are cut to
        // the used length once the boxes exist.
        boxParam_.assign(kCatalogueSize, 0);
        boxReg_.assign(kRegBitCount, 0);

        QString folder = settings::read(kSection, QStringLiteral("Path"));
        if (folder.isEmpty()) {
            folder = withSeparator(QDir::currentPath());
            settings::write(kSection, QStringLiteral("Path"), folder);
        }
        setFolder(folder);
        suggested_ = datalog::suggestedName(QDateTime::currentDateTime()) + QStringLiteral(".log");
        txtPath_->setText(suggested_);

        // A missing setting is stored as "1", so on first use each selectable value is ticked. A
        // stored "0" is not empty and stays as it is.
        for (int p = 0; p < kCatalogueSize; ++p)
            if (settings::read(kSection, QStringLiteral("Param%1").arg(p)).isEmpty())
                settings::write(kSection, QStringLiteral("Param%1").arg(p), QStringLiteral("1"));
        for (int r = 0; r < kRegBitCount; ++r)
            if (settings::read(kSection, QStringLiteral("Reg%1").arg(r)).isEmpty())
                settings::write(kSection, QStringLiteral("Reg%1").arg(r), QStringLiteral("1"));

        int k = 0;
        int params = 0;
        for (int p = 0; p < kCatalogueSize; ++p) {
            const GaugeInfo &info = data.ParamCatalogue[std::size_t(p)];
            if (!info.isValid())
                continue;
            makeBox(k++, info.Name());
            // Maps box number to catalogue index. Invalid entries get no box, so the two drift
            // apart: if entry 1 is invalid, box 1 stands for entry 2. The index is stored in 8
            // bits and must not exceed 255.
            boxParam_[std::size_t(params++)] = std::uint8_t(p);
        }
        int regs = 0;
        for (int r = 0; r < kRegBitCount; ++r) {
            const RegInfo &bit = data.RegBits[std::size_t(r)];
            if (!bit.isValid || bit.Name.isEmpty())
                continue;
            makeBox(k++, bit.Name);
            boxReg_[std::size_t(regs++)] = std::uint8_t(r);
        }
        // The cut has to come before the loops below: register box m is found at
        // chcLog_[boxParam_.size() + m], which is right only when boxParam_ holds exactly the
        // parameter boxes.
        boxParam_.resize(std::size_t(params));
        boxReg_.resize(std::size_t(regs));

        // Columns beyond the fifth would be cut off by the frame: widen frames and window.
        const int right = k > 0 ? boxLeft(k - 1) + kBoxWidth + 240 : 0;
        // With 41 boxes the last one starts at 5 * 1900 + 240 = 9740, so right is 9740 + 1860 +
        // 240 = 11840. The window then gets 12320, which is 240 twips on either side of the
        // frames.
        if (right > kFrameWidth) {
            Frame1_->resize(px(right), Frame1_->height());
            Frame2_->resize(px(right), Frame2_->height());
            setFixedSize(px(right + 480), height());
        }

        // Only parameters chosen for a display cell can be logged. A parameter shown in two cells
        // just has its box enabled twice.
        for (int cell = 0; cell < kDisplayCells; ++cell)
            for (std::size_t b = 0; b < boxParam_.size(); ++b)
                if (boxParam_[b] == data.GaugeSel[std::size_t(cell)])
                    chcLog_[b]->setEnabled(true);
        // The selection entries after the display cells are flags, not catalogue indexes: 1 means
        // the switch register is on. It is matched to its boxes by iniStr, and each bit with that
        // text is enabled.
        for (std::size_t i = 0; i < std::size(requests::kSwitchRegisters); ++i) {
            if (data.GaugeSel[kDisplayCells + i] != 1)
                continue;
            for (std::size_t m = 0; m < boxReg_.size(); ++m)
                if (data.RegBits[boxReg_[m]].iniStr == requests::kSwitchRegisters[i])
                    chcLog_[boxParam_.size() + m]->setEnabled(true);
        }

        // Ticks are restored after enabling, because a disabled box must stay unticked: START logs
        // each ticked box without looking at whether it is enabled.
        for (std::size_t b = 0; b < boxParam_.size(); ++b)
            if (chcLog_[b]->isEnabled() && settings::read(kSection, QStringLiteral("Param%1").arg(boxParam_[b])) == "1")
                chcLog_[b]->setChecked(true);
        for (std::size_t m = 0; m < boxReg_.size(); ++m) {
            QCheckBox *box = chcLog_[boxParam_.size() + m];
            if (box->isEnabled() && settings::read(kSection, QStringLiteral("Reg%1").arg(boxReg_[m])) == "1")
                box->setChecked(true);
        }
    });
    setCaptions();
}

void frmDataLog::setCaptions()
{
    setWindowTitle(langText(texts::DataLogCaption));
    Frame1_->setTitle(langText(texts::DataLogSelectFrame));
    Frame2_->setTitle(langText(texts::DataLogLocationFrame));
    Label1_->setText(langText(texts::DataLogDirectory));
    Label2_->setText(langText(texts::DataLogFileName));
    btnBrowse_->setText(langText(texts::DataLogBrowse));
    btnStart_->setText(langText(texts::DataLogStart));
    btnStop_->setText(langText(texts::DataLogStop));
}

// There is no separate flag. Qt also reports a child as disabled when its parent is, so disabling
// Frame2_ or the window during a log would make this false and stop records from being written.
bool frmDataLog::isLogging() const { return btnStop_->isEnabled(); }

// Call it with true only once the file is created, and with false whenever the log ends.
void frmDataLog::setLogging(bool on)
{
    btnStart_->setEnabled(!on);
    btnStop_->setEnabled(on);
    btnBrowse_->setEnabled(!on);
    // A tick changed while logging would shift the columns against the header.
    Frame1_->setEnabled(!on);
}

QString frmDataLog::askSaveFileName()
{
    return askLogFileName(this, langText(texts::DataLogCaption), folder_);
}

void frmDataLog::btnBrowse_Click()
{
    if (isLogging())
        return;
    // The stream feeding the window (its own, or a display's) runs on while the dialog is
    // open: frames are not logged before START.
    const QString chosen = askSaveFileName();
    if (!chosen.isEmpty()) {
        const QFileInfo info(chosen);
        setFolder(withSeparator(info.absolutePath()));
        txtPath_->setText(info.fileName());
        settings::write(kSection, QStringLiteral("Path"), folder_);
        // Remembers the file picked in the dialog, so START does not ask about replacing exactly
        // this one. A name typed afterwards gives another path and is asked about if it exists.
        confirmedPath_ = info.absoluteFilePath();
    }
}

void frmDataLog::btnStart_Click()
{
    if (isLogging())
        return;
    // The resulting name goes back into the field first, so the user sees the name the log really
    // gets.
    txtPath_->setText(datalog::startFileName(txtPath_->text(), suggested_, QDateTime::currentDateTime()));
    const QString name = txtPath_->text();
    if (name.trimmed().isEmpty()) {
        msgbox::show(langText(texts::DataLogNoFileName), kTitle, msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        txtPath_->setFocus();
        return;
    }
    const QString path = withSeparator(folder_) + name;
    const QFileInfo info(path);
    // An earlier log is replaced only when the user says so.
    if (info.exists() && info.absoluteFilePath() != confirmedPath_
        && msgbox::show(langText(texts::DataLogReplace) + QStringLiteral("\n") + path, kTitle, msgbox::Buttons::YesNo,
                        msgbox::Icon::Question)
               != msgbox::Answer::Yes)
        return;
    // The confirmation counts for one start only; starting again on the same file brings the
    // question up.
    confirmedPath_.clear();

    QStringList captions;
    // The ticked set is copied here and saveLogData uses only the copy. Captions and indexes are
    // collected in the same pass, so field n of a record belongs to caption n of the header.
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
    recordsWritten_ = 0;
    // If the file cannot be created, the window stays in its stopped state and the stored ticks
    // are not touched.
    if (!logFile_.create(path, datalog::headerLine(captions))) {
        msgbox::show(langText(texts::DataLogCannotCreate) + QStringLiteral("\n") + path + QStringLiteral("\n")
                         + logFile_.errorString(),
                     QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return;
    }
    setLogging(true);
    // The ticks are saved only for a log that really started.
    for (std::size_t b = 0; b < boxParam_.size(); ++b)
        settings::write(kSection, QStringLiteral("Param%1").arg(boxParam_[b]),
                        chcLog_[b]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (std::size_t m = 0; m < boxReg_.size(); ++m)
        settings::write(kSection, QStringLiteral("Reg%1").arg(boxReg_[m]),
                        chcLog_[boxParam_.size() + m]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Record times are counted from this moment.
    clock_.start(tick::now());
}

void frmDataLog::btnStop_Click()
{
    if (!isLogging())
        return;
    closeLog();
    setLogging(false);
}

// Returns a note with the record count and file path for the caller to show, or an empty text when
// no log was running. START is disabled last because setLogging(false) enables it again.
QString frmDataLog::linkLost()
{
    QString note;
    if (isLogging()) {
        const QString path = logFile_.path();
        closeLog();
        setLogging(false);
        note = langText(texts::DataLogRecordsKept) + QLatin1Char(' ') + QString::number(recordsWritten_) +
               QLatin1Char('\n') + QDir::toNativeSeparators(path);
    }
    // No frame comes any more, and this window's stream does not start again by itself.
    btnStart_->setEnabled(false);
    return note;
}

// Does nothing when no file is open, so the different ways a log can end may each call it. It
// leaves the buttons alone: callers that keep the window in use follow it with setLogging(false).
// A failed close is reported later, since this also runs from the destructor.
void frmDataLog::closeLog()
{
    if (!logFile_.isOpen())
        return;
    const QString path = logFile_.path();
    if (!logFile_.close())
        reportLater(langText(texts::DataLogWriteFailed) + QStringLiteral("\n") + path + QStringLiteral("\n")
                        + logFile_.errorString(),
                    msgbox::Icon::Critical);
}

// Writes one record from the shared values as they are now; calls outside a log are ignored. With
// two parameters and one register ticked, the line gets its time and three fields, registers last
// as in the header.
void frmDataLog::saveLogData()
{
    if (!isLogging() || !logFile_.isOpen())
        return;
    const SharedData &data = shared();
    QStringList fields;
    fields.reserve(qsizetype(logParams_.size() + logRegs_.size()));
    for (std::uint8_t p : logParams_)
        fields << datalog::valueText(data.ParamValues[p]);
    for (std::uint8_t r : logRegs_)
        fields << data.LampText[r];
    // Only a record that was written is counted, so the number given to the user matches the
    // records kept.
    if (logFile_.writeRecord(datalog::recordLine(clock_.elapsed(tick::now()), fields))) {
        ++recordsWritten_;
        return;
    }
    // A full disk or a lost drive: stop and say so, rather than go on dropping records.
    const QString text = langText(texts::DataLogWriteFailed) + QStringLiteral("\n") + logFile_.path()
                         + QStringLiteral("\n") + logFile_.errorString() + QStringLiteral("\n")
                         + langText(texts::DataLogRecordsKept) + QStringLiteral(" ") + QString::number(recordsWritten_);
    // The message is put together before this close, while the file still holds the write's error.
    // The result of the close is not looked at, as the failure is already being reported.
    logFile_.close();
    setLogging(false);
    reportLater(text, msgbox::Icon::Critical);
}

// Runs once, however often the window is closed, and tells the destructor that the log has been
// dealt with. The file is ended before the stream is changed.
void frmDataLog::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    closeLog();
    if (!link_)
        return;
    // A display's stream goes on without the log; the logging-only chain ends, also while
    // it is still asking for registers, or the stream would start with no window to take it.
    if (link_->switchStream(kShowingAndLogging, kShowing))
        return;
    // Reached when the stream was not showing and logging together. State 3 or 122 ends the chain;
    // a state such as 2 belongs to a display and is left running.
    const int state = link_->state();
    if (state == kLoggingOnly || (state >= kFirstLoggingRequest && state <= kLastLoggingRequest))
        link_->endChain();
}

// Ends the log without a message and, unlike linkLost, leaves START enabled for another one.
void frmDataLog::streamEnded()
{
    if (!isLogging())
        return;
    closeLog();
    setLogging(false);
}

void frmDataLog::closeEvent(QCloseEvent *event)
{
    // A close is accepted even while logging; the log is ended rather than the close refused.
    event->accept();
    Form_Unload();
}

void frmDataLog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through closeEvent, so Escape ends the log and the stream just as the title bar's
        // close button does.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
