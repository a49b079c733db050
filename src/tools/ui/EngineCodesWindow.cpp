#include "tools/ui/EngineCodesWindow.h"

#include "common/ui/Twips.h"
#include "lang/Texts.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

EngineCodesWindow::EngineCodesWindow(QWidget *owner, ChainControl *link, const UserPreferences &prefs)
    : QWidget(owner, Qt::Window), link_(link), prefs_(prefs)
{
    codesBox_ = new QGroupBox(this);
    codesBox_->setGeometry(twips::truncatedRect(240, 240, 7575, 2415));
    txtFaults_ = new QPlainTextEdit(codesBox_);
    txtFaults_->setGeometry(twips::truncatedRect(240, 360, 7095, 1815));
    txtFaults_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A report from the ECU, not something to edit; it can still be selected and copied.
    txtFaults_->setReadOnly(true);
    txtFaults_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    btnReset_ = new QPushButton(this);
    btnReset_->setGeometry(twips::truncatedRect(240, 2880, 7575, 375));
    connect(btnReset_, &QPushButton::clicked, this, &EngineCodesWindow::reset);
    setFixedSize(twips::truncatedRect(0, 0, 240 + 7575 + 240, 2880 + 375 + 240).size());
    setCaptions();
}

void EngineCodesWindow::setCaptions()
{
    setWindowTitle(langText(texts::SelfDiagCaption));
    codesBox_->setTitle(langText(texts::SelfDiagFrame));
    btnReset_->setText(langText(texts::SelfDiagReset));
}

void EngineCodesWindow::setText(const QString &text, int cursor)
{
    text_ = text;
    cursor_ = cursor;
    // The widget keeps lines apart by itself: no CR in it, so the insertion point counts without them.
    const int shown = cursor - int(text.left(cursor).count(QLatin1Char('\r')));
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    txtFaults_->setPlainText(plain);
    QTextCursor c = txtFaults_->textCursor();
    c.setPosition(shown);
    txtFaults_->setTextCursor(c);
}

void EngineCodesWindow::displayCodes(const faults::DiagBuffer &diagCodes)
{
    // The ECU repeats its frame while the stream runs: the list is written once per change.
    if (diagCodes == lastCodes && !noteShown_)
        return;
    noteShown_ = false;
    const faults::Listing listing = faults::listCodes(diagCodes, prefs_.diesel());
    setText(listing.text, listing.cursor);
    lastCodes = diagCodes;
}

void EngineCodesWindow::EraseOldCodes()
{
    lastCodes.fill(0);
    btnReset_->setEnabled(true);
}

void EngineCodesWindow::showListUnreadable()
{
    const QString line = langText(texts::CodeListUnreadable) + QStringLiteral("\r\n");
    setText(line, int(line.size()));
    noteShown_ = true; // the next list is written, even the one listed before
}

void EngineCodesWindow::showNoAnswer(const QString &text)
{
    if (text.isEmpty())
        return;
    setText(text_ + text + QStringLiteral("\r\n"), cursor_);
    noteShown_ = true;
}

void EngineCodesWindow::reset()
{
    setText(langText(texts::SelfDiagResetting), 0);
    btnReset_->setEnabled(false);
    if (link_)
        link_->stopStream(SelfDiagStates::kClearEntry);
}

void EngineCodesWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloaded_)
        return;
    unloaded_ = true;
    // Stops the stream; the main window returns to its idle stream.
    if (link_)
        link_->endChain();
}

void EngineCodesWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
