/*
 * Drives a memory read as a loop between this window and the link. startRead() checks the input,
 * opens the file and sends the first request. Each frame that arrives reaches receive(), which
 * appends its bytes and stops the stream, naming the state to follow; sendCommFast() or
 * sendCommSlow() then asks for the next addresses or, past the end, calls finish(). The flag
 * reading_ guards this loop: every ending clears it, and calls that arrive late find it false and
 * send no new request. Each ending also closes or commits romFile before the outcome is shown,
 * since the status text is built from the file's state.
 */
#include "tools/ui/RomReadWindow.h"

#include "common/ui/FieldFocus.h"
#include "platform/Convert.h"
#include "common/ProgramTitle.h"
#include "params/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "tools/MemoryReadChain.h"
#include "tools/HexAddress.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Shared by the constructor, which loads the two addresses, and finish(), which stores them; both
// must use the same section or the last range is not found again.
const QString kSection = QStringLiteral("RomData");

class DialogQuestion : public SaveFileQuestion {
public:
    QString askSavePath(QWidget *parent, const QString &current) override
    {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("bin"));
        dialog.setNameFilters({QStringLiteral("Bin Files (*.bin)"), QStringLiteral("All Files (*)")});
        // Only the folder of the current path is taken over. The proposed name is rom.bin again,
        // even when the current path names another file.
        const QFileInfo info(current);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(QStringLiteral("rom.bin"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }
};

// Returns void so that startRead() can refuse and leave in one statement. The focus goes back
// after the message has been shown, to the box that needs correcting.
void invalid(const texts::Text &text, QLineEdit *box)
{
    msgbox::show(langText(text), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
    field_focus::returnTo(box);
}

QLineEdit *addressBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    // Four hex digits reach at most FFFF, so an address that parses fits the 16 bits to which the
    // send methods cast it.
    box->setMaxLength(4);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 12);
    return box;
}

} // namespace

RomReadWindow::RomReadWindow(QWidget *owner, ChainExchange *link)
    : QWidget(owner, Qt::Window), link_(link), question_(std::make_shared<DialogQuestion>())
{
    fraAddress_ = new QGroupBox(this);
    lblStart_ = new PlainLabel(fraAddress_);
    lblStop_ = new PlainLabel(fraAddress_);
    txtStart_ = addressBox(fraAddress_);
    txtEnd_ = addressBox(fraAddress_);
    auto *addressGrid = new QGridLayout(fraAddress_);
    addressGrid->addWidget(lblStart_, 0, 0);
    addressGrid->addWidget(txtStart_, 0, 1);
    addressGrid->addWidget(new PlainLabel(QStringLiteral("Hex"), fraAddress_), 0, 2);
    addressGrid->addWidget(lblStop_, 1, 0);
    addressGrid->addWidget(txtEnd_, 1, 1);
    addressGrid->addWidget(new PlainLabel(QStringLiteral("Hex"), fraAddress_), 1, 2);
    addressGrid->setColumnStretch(3, 1);

    fraType_ = new QGroupBox(this);
    optFast_ = new QRadioButton(fraType_);
    optSlow_ = new QRadioButton(fraType_);
    // Both buttons share one parent, so Qt keeps them exclusive and one is checked from the start.
    // startRead() therefore tests optFast_ alone and takes anything else as Slow.
    optFast_->setChecked(true);
    auto *typeBox = new QVBoxLayout(fraType_);
    typeBox->addWidget(optFast_);
    typeBox->addWidget(optSlow_);

    fraFile_ = new QGroupBox(this);
    txtPath_ = new QLineEdit(fraFile_);
    btnBrowse_ = new QPushButton(fraFile_);
    auto *fileRow = new QHBoxLayout(fraFile_);
    fileRow->addWidget(txtPath_, 1);
    fileRow->addWidget(btnBrowse_);

    fraReading_ = new QGroupBox(this);
    lblAddress_ = new PlainLabel(fraReading_);
    lblAddress_->setMinimumWidth(lblAddress_->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")));
    prgBar_ = new QProgressBar(fraReading_);
    prgBar_->setMinimum(0);
    // Holds only until a read starts; startRead() then sets the maximum to the span of the chosen
    // range.
    prgBar_->setMaximum(0x7FFF);
    prgBar_->setValue(0);
    lblStatus_ = new PlainLabel(fraReading_);
    auto *readingGrid = new QGridLayout(fraReading_);
    readingGrid->addWidget(lblAddress_, 0, 0);
    readingGrid->addWidget(prgBar_, 0, 1);
    readingGrid->addWidget(lblStatus_, 1, 0, 1, 2);
    readingGrid->setColumnStretch(1, 1);

    btnRead_ = new QPushButton(this);
    btnStop_ = new QPushButton(this);
    btnStop_->setEnabled(false);
    lblMsg_ = new PlainLabel(this);

    auto *top = new QHBoxLayout;
    top->addWidget(fraAddress_, 1);
    top->addWidget(fraType_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRead_);
    buttons->addWidget(btnStop_);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(fraFile_);
    main->addWidget(fraReading_);
    main->addLayout(buttons);
    main->addWidget(lblMsg_);

    connect(btnRead_, &QPushButton::clicked, this, &RomReadWindow::startRead);
    connect(btnStop_, &QPushButton::clicked, this, &RomReadWindow::stop);
    connect(btnBrowse_, &QPushButton::clicked, this, &RomReadWindow::browse);
    // Single shot: each progressed() starts the wait anew, and a silent link brings the notice
    // once rather than every interval.
    stall_.setSingleShot(true);
    stall_.setInterval(kStallMs);
    connect(&stall_, &QTimer::timeout, this, &RomReadWindow::showStalled);

    // loadSettings
    txtPath_->setText(QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/rom.bin")));
    // The stored text is only displayed here. Whether it is a usable address is decided in
    // startRead(), as for typed input.
    txtStart_->setText(unreadable::checkedText(kSection, QStringLiteral("StartAddress")));
    txtEnd_->setText(unreadable::checkedText(kSection, QStringLiteral("StopAddress")));
    // Must come before resize(): the size hint depends on the texts the labels and buttons carry.
    setCaptions();
    resize(460, sizeHint().height());
}

RomReadWindow::~RomReadWindow()
{
    // A window destroyed without closing (the program ending) still leaves a whole file.
    romFile.close();
}

void RomReadWindow::setCaptions()
{
    setWindowTitle(langText(texts::RomDataCaption));
    fraType_->setTitle(langText(texts::RomDataSelectType));
    fraAddress_->setTitle(langText(texts::RomDataEnterAddress));
    fraReading_->setTitle(langText(texts::RomDataReadingAddress));
    fraFile_->setTitle(langText(texts::RomDataFileLocation));
    lblMsg_->setText(langText(texts::RomDataNote));
    optFast_->setText(langText(texts::RomDataFast));
    optSlow_->setText(langText(texts::RomDataSlow));
    lblStart_->setText(langText(texts::RomDataStartAdr));
    lblStop_->setText(langText(texts::RomDataStopAdr));
    btnBrowse_->setText(langText(texts::RomDataBrowse));
    btnRead_->setText(langText(texts::RomDataStartDownload));
    btnStop_->setText(langText(texts::RomDataStop));
}

// The endings that pass false enable Read again. stop() and linkLost() need it disabled for
// longer, so they switch it off after this call, not before.
void RomReadWindow::setReadingControls(bool reading)
{
    btnRead_->setEnabled(!reading);
    btnBrowse_->setEnabled(!reading);
    btnStop_->setEnabled(reading);
    // What the running read uses cannot change under it.
    fraAddress_->setEnabled(!reading);
    fraType_->setEnabled(!reading);
    txtPath_->setEnabled(!reading);
}

// Every check that can refuse the start comes before the file is opened, and reading_ is set only
// after that. A refused start can thus simply return, with no controls or state to restore.
void RomReadWindow::startRead()
{
    if (reading_)
        return;
    // The window says this start's result, never the last read's: a start refused below
    // leaves no "Done" of an earlier read standing.
    prgBar_->setValue(0);
    lblAddress_->clear();
    lblStatus_->clear();
    // The boxes are rewritten so that they show the range really read. With a start ending in 0
    // and a stop ending in F the length is a multiple of 16, which groups of eight divide evenly:
    // 8000 to 801F is 32 bytes, or four fast requests.
    const QString start = hexaddr::withLastDigit(txtStart_->text(), QLatin1Char('0'));
    if (start != txtStart_->text())
        txtStart_->setText(start);
    const QString stop = hexaddr::withLastDigit(txtEnd_->text(), QLatin1Char('F'));
    if (stop != txtEnd_->text())
        txtEnd_->setText(stop);

    const auto first = hexaddr::parse(start);
    if (!first)
        return invalid(texts::RomDataInvalidStart, txtStart_);
    const auto last = hexaddr::parse(stop);
    if (!last)
        return invalid(texts::RomDataInvalidStop, txtEnd_);
    // Equal addresses pass, as the stop address is itself part of the range. A reversed range is
    // reported against the start box.
    if (*first > *last)
        return invalid(texts::RomDataInvalidStart, txtStart_);

    // Fetched from the settings at each start, so a changed setting applies to the next read
    // without reopening the window.
    const auto command = memread::commandFromSettings();
    if (!command) {
        msgbox::show(langText(texts::MemToolsBadRomComm), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        return;
    }
    if (!link_)
        return;
    // The order matters: a No to the first question ends the start without asking the second. Both
    // come before open(), so a refusal leaves the files on disk as they are.
    if (!replaceConfirmed(txtPath_->text()) || !partReplaceConfirmed(txtPath_->text()))
        return;
    if (!romFile.open(txtPath_->text())) {
        // One line: the message box that follows names the whole path and the reason.
        lblStatus_->setText(langText(texts::MemToolsFileNotWritten) + QLatin1Char(' ') + QFileInfo(txtPath_->text()).fileName());
        return fileMessage(romFile.errorString());
    }

    startAdr = *first;
    stopAdr = *last;
    curAdr = startAdr;
    prgBar_->setMaximum(stopAdr - startAdr);
    link_->chain().setMemoryReadCommand(*command);
    // Has to be set before the first send below, because both send methods return at once while it
    // is false.
    reading_ = true;
    stopRequested_ = false;
    setReadingControls(true);
    if (optFast_->isChecked()) {
        link_->chain().requestList().assign(16, 0);
        sendCommFast();
    } else {
        link_->chain().requestList().assign(2, 0);
        sendCommSlow();
    }
}

bool RomReadWindow::replaceConfirmed(const QString &path)
{
    const QFileInfo info(path);
    // A path chosen with Browse was confirmed in the file dialog, for the next read.
    const bool asked = info.absoluteFilePath() == std::exchange(confirmedPath_, QString());
    if (!info.exists() || asked)
        return true;
    return msgbox::show(langText(texts::RomDataReplace) + QLatin1Char('\n') + path, programTitle(), msgbox::Buttons::YesNo,
                        msgbox::Icon::Question) == msgbox::Answer::Yes;
}

bool RomReadWindow::partReplaceConfirmed(const QString &path)
{
    // The bytes an earlier stopped read kept, which the user was told of: never emptied unasked.
    const QString part = RomImage::partPath(path);
    // Asked even after Browse, since the file dialog confirmed the image's own name and not this
    // second file.
    if (!QFileInfo::exists(part))
        return true;
    return msgbox::show(langText(texts::RomDataPartReplace) + QLatin1Char('\n') + QDir::toNativeSeparators(part),
                        programTitle(), msgbox::Buttons::YesNo, msgbox::Icon::Question) == msgbox::Answer::Yes;
}

void RomReadWindow::sendCommFast()
{
    if (!reading_ || !link_)
        return;
    // curAdr is wider than an address on purpose. After a group ending at FFFF it holds 0x10000,
    // which is greater than any stop address; a 16-bit counter would wrap to 0 and the read would
    // never end.
    if (curAdr > stopAdr)
        return finish();
    // The loop leaves curAdr on the first address of the next group, hence the minus one below.
    // From 8000 the group is 8000 to 8007, curAdr becomes 8008, the label shows 8007 and the bar
    // stands at 7 if the read began at 8000.
    std::vector<std::uint16_t> addresses;
    for (int j = 0; j < 8; ++j)
        addresses.push_back(std::uint16_t(curAdr++));
    link_->chain().requestList() = memread::requestList(addresses);
    lblAddress_->setText(convert::toHex(std::uint32_t(curAdr - 1)));
    prgBar_->setValue(curAdr - 1 - startAdr);
    progressed();
    link_->chain().setListIndex(0);
    sendAddressRequest(*link_, memread::kRomFastStart);
}

// Same course as sendCommFast() with one address. Here label and bar are set before curAdr
// advances, so they need no correction by one.
void RomReadWindow::sendCommSlow()
{
    if (!reading_ || !link_)
        return;
    if (curAdr > stopAdr)
        return finish();
    link_->chain().requestList() = memread::requestList({std::uint16_t(curAdr)});
    lblAddress_->setText(convert::toHex(std::uint32_t(curAdr)));
    prgBar_->setValue(curAdr - startAdr);
    ++curAdr;
    progressed();
    link_->chain().setListIndex(0);
    sendAddressRequest(*link_, memread::kRomSlowStart);
}

void RomReadWindow::getRomdataFast(const QByteArray &receivedBlock) { receive(receivedBlock, 8, memread::kRomFastNext); }

void RomReadWindow::getRomdataSlow(const QByteArray &receivedBlock) { receive(receivedBlock, 1, memread::kRomSlowNext); }

// Common to both speeds, which differ in the bytes per frame and in the state that leads to the
// next request.
void RomReadWindow::receive(const QByteArray &receivedBlock, std::uint8_t count, ReceiveState nextState)
{
    if (!link_)
        return;
    if (!reading_) {
        // A chain that went on after its read ended: stop its stream, start nothing new.
        link_->endChain();
        return;
    }
    // Without a frame nothing is written and the stall timer is not restarted, so a run of
    // unusable blocks ends in the stall notice.
    const auto at = memread::findFrame(receivedBlock, count);
    if (!at)
        return;
    // The data begins two bytes after the frame's start: for a frame found at offset 3, a fast
    // read stores bytes 5 to 12.
    const bool written = romFile.append(receivedBlock.constData() + *at + 2, count);
    progressed();
    // The next request goes out only once the stream has really stopped.
    link_->stopStream(nextState, memread::gridAfter(receivedBlock, *at, count));
    // The stream has already been told to stop. abandon() clears reading_, so the send method that
    // may follow the stop does nothing. The empty text marks a file failure.
    if (!written)
        abandon(QString());
}

void RomReadWindow::CommError()
{
    // Only a running read has a chain to break; a late block reports nothing twice.
    if (!reading_)
        return;
    abandon(langText(texts::RomDataCommError));
}

void RomReadWindow::progressed()
{
    // Starting a running QTimer restarts it, so the interval counts from the latest request or
    // frame.
    stall_.start();
    if (!lblStatus_->text().isEmpty())
        lblStatus_->clear(); // the stall notice, when the ECU answers after all
}

// Only a notice: the read stays open and carries on if an answer comes, or until the user presses
// Stop.
void RomReadWindow::showStalled()
{
    if (reading_)
        lblStatus_->setText(langText(texts::MemToolsNoAnswer));
}

// Reached when the addresses run out and from stop(); stopRequested_ tells the two apart.
void RomReadWindow::finish()
{
    stall_.stop();
    // Only a whole image takes an earlier file's place.
    if (!(stopRequested_ ? romFile.close() : romFile.commit()))
        return abandon(QString());
    reading_ = false;
    setReadingControls(false);
    // Stored only once the file has been closed or committed without error; a read that ends in
    // abandon() leaves the earlier addresses in the settings.
    settings::write(kSection, QStringLiteral("StartAddress"), hexaddr::fourDigits(std::uint16_t(startAdr)));
    settings::write(kSection, QStringLiteral("StopAddress"), hexaddr::fourDigits(std::uint16_t(stopAdr)));
    showOutcome(stopRequested_ ? Outcome::Stopped : Outcome::Done);
}

void RomReadWindow::abandon(const QString &message)
{
    const bool fileFailed = message.isEmpty();
    // Taken before close(), so that the message gives the failure that led here and not the result
    // of closing.
    const QString reason = romFile.errorString();
    stall_.stop();
    romFile.close();
    reading_ = false;
    setReadingControls(false);
    showOutcome(Outcome::Failed);
    // The message comes last: the window may be closed while it is shown.
    if (fileFailed)
        fileMessage(reason);
    else
        msgbox::show(message, programTitle(), msgbox::Buttons::Ok, msgbox::Icon::None);
}

void RomReadWindow::showOutcome(Outcome outcome)
{
    const texts::Text &head = outcome == Outcome::Done      ? texts::MemToolsReadDone
                              : outcome == Outcome::Stopped ? texts::MemToolsReadStopped
                                                            : texts::MemToolsReadFailed;
    QString text = langText(head) + QLatin1Char(' ') + QString::number(romFile.written()) + QLatin1Char(' ') +
                   langText(texts::MemToolsBytesWritten);
    if (outcome != Outcome::Done && romFile.partKept())
        text += QLatin1Char('\n') + langText(romFile.earlierFileKept() ? texts::RomDataEarlierKept : texts::RomDataPartKept) +
                QLatin1Char('\n') + QDir::toNativeSeparators(romFile.path());
    lblStatus_->setText(text);
}

void RomReadWindow::fileMessage(const QString &reason)
{
    msgbox::show(langText(texts::MemToolsFileNotWritten) + QLatin1Char('\n') + txtPath_->text() +
                     QLatin1Char('\n') + reason + QStringLiteral("\n\n") + langText(texts::MemToolsMakeRoom),
                 programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

void RomReadWindow::stop()
{
    if (!reading_ || !link_)
        return;
    curAdr = stopAdr + 1;
    // Must be set before finish(), which would otherwise commit the partial image as a complete
    // one.
    stopRequested_ = true;
    // At once, also when the ECU no longer answers: the file keeps the whole requests
    // read so far. The link ends the request under way (an address the unit waits for
    // is completed or abandoned first), then a stop clears the unit's request list and
    // the link rests; a new read can start once it does.
    finish();
    // finish() has just enabled Read through setReadingControls(); it stays off until the link has
    // come to rest.
    btnRead_->setEnabled(false);
    // The callbacks may run after this window is gone, so they hold guarded handles instead of a
    // bare this and test each before use.
    LinkHandle<ChainExchange> link = link_;
    QPointer<RomReadWindow> self(this);
    link_->endChain([link, self] {
        if (!link)
            return;
        link->stopStream(ChainExchange::kStopped);
        // Follows that stop: the link runs it once the stop has completed.
        link->endChain([self] {
            if (self)
                self->enableReadWhenLinkRests();
        });
    });
}

void RomReadWindow::enableReadWhenLinkRests()
{
    // Checked when the link rests, not when Stop was pressed: by then the port may have closed or
    // the window's work with the unit may have ended.
    if (!reading_ && link_ && link_->portOpen() && !unitwork::ended(this))
        btnRead_->setEnabled(true);
}

// Shows no message box; the outcome goes back to the caller as text, empty when no read was
// running. It is copied from the status label, so showOutcome() has to run first.
QString RomReadWindow::linkLost()
{
    QString note;
    if (reading_) {
        stall_.stop();
        romFile.close();
        reading_ = false;
        setReadingControls(false);
        showOutcome(Outcome::Failed);
        note = langText(texts::RomDataCaption) + QStringLiteral(": ") + lblStatus_->text();
    }
    btnRead_->setEnabled(false); // nothing can be read until the window is opened again
    return note;
}

void RomReadWindow::endUnitWork()
{
    if (!reading_)
        return;
    stall_.stop();
    romFile.close();
    reading_ = false;
    // Remembered for unload(), which repeats the status text in a message when the window closes.
    cutByLink_ = true;
    setReadingControls(false);
    showOutcome(Outcome::Failed);
}

void RomReadWindow::browse()
{
    if (!question_)
        return;
    const QString path = question_->askSavePath(this, txtPath_->text());
    // A cancelled dialog changes neither the path nor an earlier confirmation.
    if (!path.isEmpty()) {
        txtPath_->setText(path);
        confirmedPath_ = QFileInfo(path).absoluteFilePath();
    }
}

void RomReadWindow::unload()
{
    if (unloaded_)
        return;
    // Set before the messages below, so a second close arriving while one is shown does not run
    // this again.
    unloaded_ = true;
    // A read cut short by closing keeps the bytes read so far, in a closed file, and says
    // where, as Stop does.
    if (reading_) {
        stall_.stop();
        romFile.close();
        reading_ = false;
        showOutcome(Outcome::Stopped);
        msgbox::show(langText(texts::RomDataCaption) + QStringLiteral(": ") + lblStatus_->text(), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::Information);
    } else if (cutByLink_) {
        // Connect may close the window the moment it ends the read: what was kept is said all the same.
        msgbox::show(langText(texts::RomDataCaption) + QStringLiteral(": ") + lblStatus_->text(), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::Information);
    }
    // The link ends whatever runs (an address request completes first), then idles; when it
    // has ended this window's work already, closing sends nothing.
    if (link_ && !unitwork::ended(this))
        link_->endChain();
}

void RomReadWindow::closeEvent(QCloseEvent *event)
{
    // Accepted first: closing is never refused, even during a read.
    event->accept();
    unload();
}

void RomReadWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through close() so that Escape takes the same path as the title bar, including
        // unload().
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
