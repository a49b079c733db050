#include "units/ui/frmDataLogHICAS.h"

#include "common/Failure.h"
#include "common/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "logs/SaveFileAsker.h"
#include "logs/ui/LogSaveDialog.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Tick.h"
#include "units/HicasLogFile.h"
#include "units/UnitFrames.h"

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
const QString kTitle = QStringLiteral("Dazide Torvane I");

// The receive states of the HICAS logging chain, its stream and the stop Browse sends.
constexpr std::int16_t kHicasDisplayStream = 31;
constexpr std::int16_t kFirstLogState = 32;
constexpr std::int16_t kLastLogState = 35;

// The window is designed in twips, 15 to the pixel.
int px(int twips) { return qRound(twips / 15.0); }
QRect twipRect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

// Shown once the current event (often the serial receive event) is over, and
// even when the window is gone by then.
void reportLater(const QString &text)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [text] {
        msgbox::show(text, QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::Critical);
    });
}

QString withSeparator(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

frmDataLogHICAS::frmDataLogHICAS(QWidget *owner, UnitFunctions *units)
    : QWidget(owner, Qt::Window), units_(units), ownUnits_(units != nullptr)
{
    setObjectName(QStringLiteral("frmDataLogHICAS"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    lblInfo_ = new PlainLabel(this);
    lblInfo_->setGeometry(twipRect(240, 180, 9855, 255));
    Frame2_ = new QGroupBox(this);
    Frame2_->setGeometry(twipRect(240, 600, 9855, 1455));

    Label1_ = new PlainLabel(Frame2_);
    Label1_->setGeometry(twipRect(240, 410, 1035, 255));
    lblDirectory_ = new PlainLabel(Frame2_);
    lblDirectory_->setGeometry(twipRect(1320, 360, 7455, 375));
    lblDirectory_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDirectory_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnBrowse_ = new QPushButton(Frame2_);
    btnBrowse_->setGeometry(twipRect(8880, 360, 855, 375));
    Label2_ = new PlainLabel(Frame2_);
    Label2_->setGeometry(twipRect(240, 900, 1035, 255));
    txtPath_ = new QLineEdit(Frame2_);
    txtPath_->setGeometry(twipRect(1320, 840, 2175, 375));
    btnStart_ = new QPushButton(QStringLiteral("START"), Frame2_);
    btnStart_->setGeometry(twipRect(4080, 840, 1215, 375));
    btnStop_ = new QPushButton(QStringLiteral("STOP"), Frame2_);
    btnStop_->setGeometry(twipRect(6360, 840, 1215, 375));
    btnStop_->setEnabled(false);

    connect(btnBrowse_, &QPushButton::clicked, this, &frmDataLogHICAS::btnBrowse_Click);
    connect(btnStart_, &QPushButton::clicked, this, &frmDataLogHICAS::btnStart_Click);
    connect(btnStop_, &QPushButton::clicked, this, &frmDataLogHICAS::btnStop_Click);

    setFixedSize(px(10335), px(2295));
    Form_Load();
}

frmDataLogHICAS::~frmDataLogHICAS()
{
    // Destroyed with its owner without a close: the file still ends after its last
    // record, and the display stream no longer calls a window that is gone.
    if (!unloaded_) {
        closeLog();
        shared().DataLogHICAS = false;
    }
}

UnitFunctions *frmDataLogHICAS::units() const { return ownUnits_ ? units_.data() : UnitFunctions::instance(); }

void frmDataLogHICAS::setFolder(const QString &folder)
{
    folder_ = folder;
    // A long folder keeps both ends readable; the whole of it is in the tooltip.
    const int room = lblDirectory_->contentsRect().width() - 6;
    lblDirectory_->setText(lblDirectory_->fontMetrics().elidedText(folder, Qt::ElideMiddle, room));
    lblDirectory_->setToolTip(folder);
}

void frmDataLogHICAS::Form_Load()
{
    guarded([this] {
        QString folder = settings::read(kSection, QStringLiteral("Path"));
        if (folder.isEmpty()) {
            folder = withSeparator(QDir::currentPath());
            settings::write(kSection, QStringLiteral("Path"), folder);
        }
        setFolder(folder);
        suggested_ = datalog::suggestedName(QDateTime::currentDateTime()) + QStringLiteral(".log");
        txtPath_->setText(suggested_);
    });
    applyLanguage();
}

void frmDataLogHICAS::applyLanguage()
{
    setWindowTitle(langText(texts::HicasLogCaption));
    lblInfo_->setText(langText(texts::HicasLogInfo));
    Frame2_->setTitle(langText(texts::DataLogLocationFrame));
    Label1_->setText(langText(texts::DataLogDirectory));
    Label2_->setText(langText(texts::DataLogFileName));
    btnBrowse_->setText(langText(texts::DataLogBrowse));
}

bool frmDataLogHICAS::isLogging() const { return btnStop_->isEnabled(); }

void frmDataLogHICAS::setLogging(bool on)
{
    btnStart_->setEnabled(!on);
    btnStop_->setEnabled(on);
    btnBrowse_->setEnabled(!on);
}

QString frmDataLogHICAS::askSaveFileName()
{
    return askLogFileName(this, langText(texts::HicasLogCaption), folder_);
}

void frmDataLogHICAS::btnBrowse_Click()
{
    if (isLogging())
        return;
    // The stream feeding the window (its own, or the display's) runs on while the dialog
    // is open: frames are not logged before START.
    const QString chosen = askSaveFileName();
    if (!chosen.isEmpty()) {
        const QFileInfo info(chosen);
        setFolder(withSeparator(info.absolutePath()));
        txtPath_->setText(info.fileName());
        settings::write(kSection, QStringLiteral("Path"), folder_);
        confirmedPath_ = info.absoluteFilePath();
    }
}

void frmDataLogHICAS::btnStart_Click()
{
    if (isLogging())
        return;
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
    confirmedPath_.clear();
    recordsWritten_ = 0;
    if (!logFile_.create(path, hicaslog::headerLine(shared().mph))) {
        msgbox::show(langText(texts::DataLogCannotCreate) + QStringLiteral("\n") + path + QStringLiteral("\n")
                         + logFile_.errorString(),
                     QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return;
    }
    setLogging(true);
    clock_.start(tick::now());
}

void frmDataLogHICAS::btnStop_Click()
{
    if (!isLogging())
        return;
    closeLog();
    setLogging(false);
}

QString frmDataLogHICAS::linkLost()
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

void frmDataLogHICAS::closeLog()
{
    if (!logFile_.isOpen())
        return;
    const QString path = logFile_.path();
    if (!logFile_.close())
        reportLater(langText(texts::DataLogWriteFailed) + QStringLiteral("\n") + path + QStringLiteral("\n")
                    + logFile_.errorString());
}

void frmDataLogHICAS::saveLogData()
{
    if (!isLogging() || !logFile_.isOpen())
        return;
    const QString line = hicaslog::recordLine(clock_.elapsed(tick::now()), hicasValues, hicasFlags);
    if (logFile_.writeRecord(line)) {
        ++recordsWritten_;
        return;
    }
    // A full disk or a lost drive: stop and say so, rather than go on dropping records.
    const QString text = langText(texts::DataLogWriteFailed) + QStringLiteral("\n") + logFile_.path()
                         + QStringLiteral("\n") + logFile_.errorString() + QStringLiteral("\n")
                         + langText(texts::DataLogRecordsKept) + QStringLiteral(" ") + QString::number(recordsWritten_);
    logFile_.close();
    setLogging(false);
    reportLater(text);
}

void frmDataLogHICAS::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    closeLog();
    // The logging chain and its stream end with a reconnect, also when the chain is
    // still waiting for its echoes; a display stream goes on without this window.
    if (UnitFunctions *u = units()) {
        const std::int16_t state = u->link().ReadMode;
        if (state >= kFirstLogState && state <= kLastLogState)
            u->reconnectHICAS();
    }
    shared().DataLogHICAS = false;
}

void frmDataLogHICAS::closeEvent(QCloseEvent *event)
{
    event->accept();
    Form_Unload();
}

void frmDataLogHICAS::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
