/*
 * Runs the file side of a logging window, from choosing a name through START to the end of the
 * log. Once START has opened the session, saveLogData appends one record per call, until STOP, a
 * lost link, a failed write or the closing window ends the file. The enabled state of the STOP
 * button doubles as the logging flag, and setLogging switches it and tells the subclass. The
 * subclass supplies columns, fields and the fate of the stream through virtual calls, and
 * loadLocation fills the folder and name that START works from.
 */
#include "logs/ui/DataLogWindow.h"

#include "common/ProgramTitle.h"
#include "common/ui/PlainLabel.h"
#include "common/ui/Twips.h"
#include "logs/ui/LogSaveDialog.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {


// Shown once the current event (often the serial receive event) is over, and
// even when the window is gone by then.
void reportLater(const QString &text)
{
    // The timer is bound to the application object and the text is copied into the lambda, so
    // neither depends on the window.
    QTimer::singleShot(0, QCoreApplication::instance(), [text] {
        msgbox::show(text, QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::Critical);
    });
}

} // namespace

DataLogWindow::DataLogWindow(QWidget *owner, const texts::Text &caption, const LocationFrame &frame)
    : QWidget(owner, Qt::Window), caption_(caption)
{
    using twips::rect;
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    locationBox_ = new QGroupBox(this);
    locationBox_->setGeometry(rect(240, frame.top, 9855, 1455));
    directoryCaption_ = new PlainLabel(locationBox_);
    directoryCaption_->setGeometry(rect(frame.label1Left, 410, frame.labelWidth, 255));
    lblDirectory_ = new PlainLabel(locationBox_);
    lblDirectory_->setGeometry(rect(1320, 360, 7455, 375));
    lblDirectory_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDirectory_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnBrowse_ = new QPushButton(locationBox_);
    btnBrowse_->setGeometry(rect(8880, 360, 855, 375));
    fileNameCaption_ = new PlainLabel(locationBox_);
    fileNameCaption_->setGeometry(rect(240, 900, frame.labelWidth, 255));
    txtPath_ = new QLineEdit(locationBox_);
    txtPath_->setGeometry(rect(1320, 840, 2175, 375));
    btnStart_ = new QPushButton(QStringLiteral("START"), locationBox_);
    btnStart_->setGeometry(rect(4080, 840, 1215, 375));
    btnStop_ = new QPushButton(QStringLiteral("STOP"), locationBox_);
    btnStop_->setGeometry(rect(6360, 840, 1215, 375));
    // This also makes isLogging() false from the beginning.
    btnStop_->setEnabled(false);

    connect(btnBrowse_, &QPushButton::clicked, this, &DataLogWindow::browse);
    connect(btnStart_, &QPushButton::clicked, this, &DataLogWindow::start);
    connect(btnStop_, &QPushButton::clicked, this, &DataLogWindow::stop);
}

// Calls closeLog and not shutDown: shutDown ends in leaveStream, whose override belongs to a
// subclass that is already destroyed at this point.
DataLogWindow::~DataLogWindow()
{
    // Destroyed with its owner without a close: the file still ends after its last record.
    if (!unloaded_)
        closeLog();
}

void DataLogWindow::loadLocation()
{
    const QString suggested = session_.load(QDateTime::currentDateTime());
    showFolder(session_.folder());
    txtPath_->setText(suggested);
}

void DataLogWindow::setLocationCaptions()
{
    setWindowTitle(langText(caption_));
    locationBox_->setTitle(langText(texts::DataLogLocationFrame));
    directoryCaption_->setText(langText(texts::DataLogDirectory));
    fileNameCaption_->setText(langText(texts::DataLogFileName));
    btnBrowse_->setText(langText(texts::DataLogBrowse));
}

void DataLogWindow::showFolder(const QString &folder)
{
    // A long folder keeps both ends readable; the whole of it is in the tooltip.
    const int room = lblDirectory_->contentsRect().width() - 6;
    // The label may hold a shortened path, so code that needs the folder must take it from the
    // session and not read this text back.
    lblDirectory_->setText(lblDirectory_->fontMetrics().elidedText(folder, Qt::ElideMiddle, room));
    lblDirectory_->setToolTip(folder);
}

// Qt reports a button as disabled while a parent is disabled too, so the location frame must stay
// enabled during a log or it would count as ended.
bool DataLogWindow::isLogging() const { return btnStop_->isEnabled(); }

// The buttons change before loggingChanged runs, so an override already finds isLogging() at its
// new value.
void DataLogWindow::setLogging(bool on)
{
    btnStart_->setEnabled(!on);
    btnStop_->setEnabled(on);
    btnBrowse_->setEnabled(!on);
    loggingChanged(on);
}

void DataLogWindow::browse()
{
    // The method is public and can be called without the button, so the disabled Browse button
    // alone does not keep it out of a running log.
    if (isLogging())
        return;
    // The stream feeding the window (its own, or a display's) runs on while the dialog is
    // open: frames are not logged before START.
    const QString chosen = askLogFileName(this, langText(caption_), session_.folder());
    if (!chosen.isEmpty()) {
        // The session takes in the choice first, since the folder shown next is read from it.
        txtPath_->setText(session_.chosen(chosen));
        showFolder(session_.folder());
    }
}

// Each refusal (no name, a replacement not confirmed, a file that cannot be created) returns
// before setLogging, so the window stays ready for another START.
void DataLogWindow::start()
{
    if (isLogging())
        return;
    // The session's version of the name goes into the field, and the path is then built from the
    // field, so the user sees the name that is really used.
    txtPath_->setText(session_.startName(txtPath_->text(), QDateTime::currentDateTime()));
    const QString name = txtPath_->text();
    if (name.trimmed().isEmpty()) {
        msgbox::show(langText(texts::DataLogNoFileName), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        txtPath_->setFocus();
        return;
    }
    const QString path = session_.pathOf(name);
    if (session_.asksBeforeReplacing(path)
        && msgbox::show(langText(texts::DataLogReplace) + QStringLiteral("\n") + path, programTitle(), msgbox::Buttons::YesNo,
                        msgbox::Icon::Question)
               != msgbox::Answer::Yes)
        return;
    // columnsAtStart is called only after the replacement is settled and before logging is on; a
    // subclass can fix its column list there, ahead of the first record.
    if (!session_.start(path, columnsAtStart())) {
        msgbox::show(langText(texts::DataLogCannotCreate) + QStringLiteral("\n") + path + QStringLiteral("\n")
                         + session_.errorString() + QStringLiteral("\n\n") + langText(texts::DataLogMakeRoom),
                     QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::Critical);
        return;
    }
    setLogging(true);
    logStarted();
}

// Does nothing without a running log, so streamEnded may call it at any time.
void DataLogWindow::stop()
{
    if (!isLogging())
        return;
    closeLog();
    setLogging(false);
}

void DataLogWindow::streamEnded() { stop(); }

// Returns an empty note when no log was running; otherwise the note gives the record count and the
// file's path.
QString DataLogWindow::linkLost()
{
    QString note;
    if (isLogging()) {
        // The path is taken before the session closes, while the count is read afterwards, as it
        // stays valid for the last START.
        const QString path = session_.path();
        closeLog();
        setLogging(false);
        note = langText(texts::DataLogRecordsKept) + QLatin1Char(' ') + QString::number(recordsWritten())
               + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    }
    // No frame comes any more, and this window's stream does not start again by itself.
    btnStart_->setEnabled(false);
    return note;
}

// Harmless on a closed session, so the different ways of ending a log can all come through here.
// The message is put together at once, and only its display waits.
void DataLogWindow::closeLog()
{
    if (!session_.isOpen())
        return;
    const QString path = session_.path();
    if (!session_.close())
        reportLater(langText(texts::DataLogWriteFailed) + QStringLiteral("\n") + path + QStringLiteral("\n")
                    + session_.errorString());
}

void DataLogWindow::saveLogData()
{
    // Frames that arrive while no log is running end here, before recordFields is asked for
    // anything.
    if (!isLogging() || !session_.isOpen())
        return;
    if (session_.writeRecord(recordFields()))
        return;
    // A full disk or a lost drive: stop and say so, rather than go on dropping records. The
    // file ends in its last whole record (or says it does not), and the user learns what to do.
    QString text = langText(texts::DataLogWriteFailed) + QStringLiteral("\n") + session_.path()
                   + QStringLiteral("\n") + session_.errorString() + QStringLiteral("\n")
                   + langText(texts::DataLogRecordsKept) + QStringLiteral(" ") + QString::number(recordsWritten());
    if (session_.endsInCutRecord())
        text += QStringLiteral("\n") + langText(texts::DataLogCutRecordLeft);
    text += QStringLiteral("\n\n") + langText(texts::DataLogMakeRoom);
    // The result is left unread because the failure is already in the text; going through closeLog
    // could report it a second time.
    session_.close();
    setLogging(false);
    reportLater(text);
}

void DataLogWindow::shutDown()
{
    if (unloaded_)
        return;
    // Set before the work, so that a second close event or the destructor neither closes the log
    // nor leaves the stream again.
    unloaded_ = true;
    closeLog();
    leaveStream();
}

void DataLogWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    shutDown();
}

void DataLogWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through closeEvent, so Escape ends the log and leaves the stream just as the title
        // bar button does.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
