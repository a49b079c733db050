/*
 * Keeps a fault list as text with CR LF line ends and mirrors it, without the CRs, in a read-only
 * text box. A code frame enters through displayCodes(), which has the subclass build the listing,
 * adds the kept line and passes both to setText(), the one place where text and insertion point
 * change. A frame equal to the last one listed is skipped unless a line was inserted since.
 */
#include "units/ui/UnitCodesWindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

UnitCodesWindow::UnitCodesWindow(QWidget *owner, UnitFunctions *units)
    : QWidget(owner, Qt::Window), units_(units)
{
    codesBox_ = new QGroupBox(this);
    txtFaults_ = new QPlainTextEdit(codesBox_);
    txtFaults_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A report from the unit, not something to edit; it can still be selected and copied.
    txtFaults_->setReadOnly(true);
    txtFaults_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

UnitFunctions *UnitCodesWindow::units() const { return units_.data(); }

void UnitCodesWindow::displayCodes(const units::DiagBuffer &diagCodes)
{
    // Runs for a repeated frame too, ahead of the check that skips it.
    beforeListing();
    if (listed_ && diagCodes == lastCodes_)
        return;
    const units::CodeListing listing = list(diagCodes);
    // The insertion point stays before the kept line, so later insertions land above it.
    setText(listing.text + kept_, listing.cursor);
    lastCodes_ = diagCodes;
    listed_ = true;
}

void UnitCodesWindow::insertLine(const QString &line)
{
    QString text = text_;
    const QString inserted = line + QStringLiteral("\r\n");
    text.insert(cursor_, inserted);
    setText(text, cursor_ + int(inserted.size()));
    // The next frame lists again, even an unchanged one.
    listed_ = false;
}

void UnitCodesWindow::keepLine(const QString &line)
{
    kept_.clear();
    if (line.isEmpty())
        return;
    insertLine(line);
    kept_ = line + QStringLiteral("\r\n");
}

void UnitCodesWindow::showNoAnswer(const QString &text)
{
    if (!text.isEmpty())
        insertLine(text);
}

void UnitCodesWindow::setText(const QString &text, int cursor)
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

void UnitCodesWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A window can be closed more than once; the unit is reconnected only the first time.
    if (unloaded_)
        return;
    unloaded_ = true;
    if (UnitFunctions *u = units())
        reconnect(*u);
}

void UnitCodesWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
