/*
 * Shows a unit-id scan while it runs and gives the link back for a reconnect when the window
 * closes. iniECUfind() resets the widgets, takes a fresh scan from the link and connects its
 * signals before running it; those signals then drive the status label, the list and the buttons.
 * Cancel is offered during a scan, Close after its end. The Close button, Escape and the title bar
 * all lead to closeEvent(), which stops the scan before it calls the reconnect.
 */
#include "link/ui/UnitIdScanWindow.h"

#include "platform/Convert.h"
#include "common/ui/DialogPlacement.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "link/ConnectAndScan.h"
#include "link/MainView.h"
#include "link/UnitIdScan.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

UnitIdScanWindow::UnitIdScanWindow(ConnectAndScan &link, MainView &view, std::function<void()> reconnectEngine,
                                   QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      link_(link), view_(view), reconnectEngine_(std::move(reconnectEngine))
{
    setObjectName(QStringLiteral("UnitIdScanWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    setCaptions(); // loadSettings
}

UnitIdScanWindow::~UnitIdScanWindow()
{
    // abandon() rather than stop(): it drops the scan's pointer to the main view first, so ending
    // the scan here does not reach into a main window that may be going away too. After a normal
    // close the scan is already stopped.
    if (scan_)
        scan_->abandon();
}

void UnitIdScanWindow::build()
{
    QFont heading = font();
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    heading.setBold(true);

    lblQECU = new PlainLabel(QStringLiteral("Querying ECU"), this);
    lblQECU->setObjectName(QStringLiteral("lblQECU"));
    lblQECU->setFont(heading);
    lblInfo = new PlainLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(heading);
    // Room for a long status in the heading font keeps the window's width steady while shorter
    // texts alternate in the label.
    lblInfo->setMinimumWidth(QFontMetrics(heading).horizontalAdvance(QStringLiteral("- Completed !  ")));

    activeUnitBox = new QGroupBox(QStringLiteral("Active ECU"), this);
    activeUnitBox->setObjectName(QStringLiteral("Frame1"));
    txtRegisters = new QPlainTextEdit(activeUnitBox);
    txtRegisters->setObjectName(QStringLiteral("txtRegisters"));
    txtRegisters->setReadOnly(true);
    txtRegisters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtRegisters->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtRegisters->setFixedHeight(txtRegisters->fontMetrics().lineSpacing() * 8 + 12);
    auto *frameLayout = new QVBoxLayout(activeUnitBox);
    frameLayout->addWidget(txtRegisters);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnClose, btnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    // The time follows from the default range: FE down to 00 is 255 ids, each with three waits of
    // 300 ms, so 255 * 0.9 s is about 230 s. A change to the range or the wait changes this text's
    // truth.
    lblMsg = new PlainLabel(QStringLiteral("* Test will take up to 4 minutes"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    // A longer note (why no scan ran) takes more lines, not a wider window.
    lblMsg->setWordWrap(true);

    auto *top = new QHBoxLayout;
    top->addWidget(lblQECU);
    top->addSpacing(8);
    top->addWidget(lblInfo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClose);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    // The window follows the layout's size hint and the user cannot resize it, so a note that
    // wraps onto more lines makes it taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addWidget(activeUnitBox);
    layout->addLayout(buttons);
    layout->addWidget(lblMsg);

    setTabOrder(txtRegisters, btnClose);
    setTabOrder(btnClose, btnCancel);

    connect(btnCancel, &QPushButton::clicked, this, &UnitIdScanWindow::cancel);
    connect(btnClose, &QPushButton::clicked, this, &UnitIdScanWindow::closeWindow);
}

void UnitIdScanWindow::setCaptions()
{
    setWindowTitle(langText(texts::EcuFindTitle));
    lblQECU->setText(langText(texts::EcuFindQuerying));
    activeUnitBox->setTitle(langText(texts::EcuFindActiveFrame));
    lblMsg->setText(langText(texts::EcuFindNote));
    btnClose->setText(langText(texts::EcuFindClose));
    btnCancel->setText(langText(texts::EcuFindCancel));
}

// True from before the port has opened until the scan's finish(); false before the first
// iniECUfind(), when scan_ is still null.
bool UnitIdScanWindow::scanning() const { return scan_ && scan_->running(); }

void UnitIdScanWindow::iniECUfind()
{
    if (unloaded_ || scanning())
        return;
    // A second scan in the same window starts from the initial state.
    txtRegisters->clear();
    lblInfo->clear();
    lblMsg->setText(langText(texts::EcuFindNote));
    btnClose->setEnabled(false);
    btnCancel->setEnabled(true);

    const auto scan = link_.newUnitIdScan(&view_);
    scan_ = scan;
    connect(scan.get(), &UnitIdScan::trying, this, &UnitIdScanWindow::showTrying);
    connect(scan.get(), &UnitIdScan::found, this, &UnitIdScanWindow::addActive);
    connect(scan.get(), &UnitIdScan::completed, this, &UnitIdScanWindow::showCompleted);
    connect(scan.get(), &UnitIdScan::notStarted, this, [this] { showNotStarted(langText(texts::EcuFindDeclined)); });

    scan->run(); // last: where the port opens at once, the first burst runs inside it
}

void UnitIdScanWindow::showTrying(std::uint8_t id) { lblInfo->setText(QStringLiteral("- ") + convert::toHex(id)); }

void UnitIdScanWindow::addActive(std::uint8_t id)
{
    // textCursor() is a copy. Moving it to the end also drops a selection the user made, which
    // insertText() would otherwise replace.
    QTextCursor caret = txtRegisters->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.insertText(QStringLiteral("ECU id ") + convert::toHex(id) + langText(texts::EcuFindActive) + QLatin1Char('\n'));
    txtRegisters->setTextCursor(caret);
    txtRegisters->ensureCursorVisible();
}

void UnitIdScanWindow::showCompleted()
{
    lblInfo->setText(langText(texts::EcuFindCompleted));
    btnClose->setEnabled(true);
    btnCancel->setEnabled(false);
}

void UnitIdScanWindow::showNotStarted(const QString &note)
{
    lblInfo->setText(langText(texts::EcuFindNotStarted));
    if (!note.isEmpty())
        lblMsg->setText(note);
    btnClose->setEnabled(true);
    btnCancel->setEnabled(false);
    layout()->activate(); // the window takes the note's height now, not at the next layout pass
}

// During a burst, the scan's cancel() sets its id to 0, which meets the end test once the burst's
// waits are over; one more found id can therefore arrive before the completed signal enables
// Close. A scan whose first byte was refused ends without a signal, so this button is then the way
// to get Close enabled.
void UnitIdScanWindow::cancel()
{
    btnCancel->setEnabled(false);
    if (scanning())
        scan_->cancel(); // the step in progress finishes, then the scan completes
    else
        showNotStarted(QString()); // the port never opened: no id was tried, nothing left to wait for
}

void UnitIdScanWindow::closeWindow() { close(); }

void UnitIdScanWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    centreOnOwnerOnce(this, placed_);
}

void UnitIdScanWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UnitIdScanWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloaded_)
        return;
    // Set before the steps below, so a close() that comes in during them or before the deferred
    // deletion returns early and the reconnect runs once.
    unloaded_ = true;
    // Stop the scan first: it sends and touches nothing from now on.
    if (scan_)
        scan_->stop();
    // Qt would hide the window only after this handler returns; this takes it off the screen
    // before the reconnect starts.
    hide();
    // Put the link back into the connect states with the stored settings.
    if (reconnectEngine_)
        reconnectEngine_();
}
