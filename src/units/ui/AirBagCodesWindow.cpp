#include "units/ui/AirBagCodesWindow.h"

#include "common/ui/Twips.h"
#include "lang/Texts.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

AirBagCodesWindow::AirBagCodesWindow(QWidget *owner, UnitFunctions *units) : UnitCodesWindow(owner, units)
{
    codesBox_->setGeometry(twips::truncatedRect(240, 240, 7575, 2415));
    txtFaults_->setGeometry(twips::truncatedRect(240, 360, 7095, 1815));
    btnReset_ = new QPushButton(this);
    btnReset_->setGeometry(twips::truncatedRect(240, 2880, 7575, 375));
    // On with the first listing: there is nothing to clear before the unit has answered.
    btnReset_->setEnabled(false);
    connect(btnReset_, &QPushButton::clicked, this, &AirBagCodesWindow::reset);
    clearWait_.setSingleShot(true);
    clearWait_.setInterval(kClearWaitMs);
    connect(&clearWait_, &QTimer::timeout, this, &AirBagCodesWindow::readAfterClear);
    setFixedSize(twips::truncatedRect(0, 0, 240 + 7575 + 240, 2880 + 375 + 240).size());
    applyLanguage();
}

void AirBagCodesWindow::applyLanguage()
{
    setWindowTitle(langText(texts::SelfDiagAirBagCaption));
    codesBox_->setTitle(langText(texts::SelfDiagFrame));
    btnReset_->setText(langText(texts::SelfDiagAirBagClear));
}

void AirBagCodesWindow::beforeListing() { btnReset_->setEnabled(true); }

void AirBagCodesWindow::reset()
{
    keepLine(QString());
    insertLine(langText(texts::SelfDiagAirBagResetting));
    if (UnitFunctions *u = units())
        u->chains().beginAirBagClear();
    btnReset_->setEnabled(false);
    // The clearing chain runs meanwhile.
    clearWait_.start();
}

void AirBagCodesWindow::closeEvent(QCloseEvent *event)
{
    // Closed while the clearing chain runs: the close's reconnect stands, nothing is read after it.
    clearWait_.stop();
    UnitCodesWindow::closeEvent(event);
}

void AirBagCodesWindow::readAfterClear()
{
    UnitFunctions *u = units();
    if (!u)
        return;
    // The clear went unanswered. Its stop answer came late or not at all, so the clear command
    // was never sent: it failed. Or the unit was silent after the command: it may well have
    // cleared, so the list says only what is known. The codes read next show the outcome.
    if (!u->chains().clearAnswered())
        keepLine(langText(u->chains().clearSent() ? texts::ClearDiagNotConfirmed : texts::ClearDiagFailed));
    u->chains().beginAirBagCodes();
}
