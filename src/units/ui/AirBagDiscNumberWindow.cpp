/*
 * Shows the air-bag unit's number in hexadecimal behind a fixed label text, in a small window of
 * fixed size. The label holds its caption alone until displayDiscNumber first runs, and later
 * calls replace the whole text. Closing the window, by Escape or otherwise, asks UnitFunctions to
 * reconnect the air-bag unit, once per window.
 */
#include "units/ui/AirBagDiscNumberWindow.h"

#include "common/ui/Twips.h"
#include "platform/Convert.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "units/ui/UnitCodesWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

AirBagDiscNumberWindow::AirBagDiscNumberWindow(QWidget *owner, UnitFunctions *units)
    : QWidget(owner, Qt::Window), units_(units)
{
    lblECUDiscNo_ = new PlainLabel(this);
    lblECUDiscNo_->setGeometry(twips::truncatedRect(360, 360, 4200, 375));
    QFont font = lblECUDiscNo_->font();
    font.setBold(true);
    lblECUDiscNo_->setFont(font);
    // The number can be copied into a report.
    lblECUDiscNo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFixedSize(twips::truncatedRect(0, 0, 360 + 4200 + 360, 360 + 375 + 360).size());
    applyLanguage();
}

// Null once the functions object is gone, since a QPointer tracks it; callers must test the
// result.
UnitFunctions *AirBagDiscNumberWindow::units() const { return units_.data(); }

void AirBagDiscNumberWindow::applyLanguage()
{
    setWindowTitle(langText(texts::DiscNoAirBagCaption));
    lblECUDiscNo_->setText(langText(texts::DiscNoAirBagLabel));
}

void AirBagDiscNumberWindow::displayDiscNumber(std::uint8_t number)
{
    const QString text = langText(texts::DiscNoAirBagLabel) + convert::toHex(number);
    // A repeated number leaves the label untouched, along with any text selected in it.
    if (lblECUDiscNo_->text() != text)
        lblECUDiscNo_->setText(text);
}

void AirBagDiscNumberWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A further close event must not start a second reconnect.
    if (unloaded_)
        return;
    unloaded_ = true;
    if (UnitFunctions *u = units())
        u->reconnectAirbag();
}

void AirBagDiscNumberWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
