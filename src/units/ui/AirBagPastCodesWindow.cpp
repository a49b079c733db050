/*
 * Lays out the past-codes window: the code list in its titled box and, where the current-codes
 * window has its clear button, a wrapped note. The constructor places the widgets, then
 * applyLanguage fills in their texts.
 */
#include "units/ui/AirBagPastCodesWindow.h"

#include "common/ui/Twips.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

AirBagPastCodesWindow::AirBagPastCodesWindow(QWidget *owner, UnitFunctions *units) : UnitCodesWindow(owner, units)
{
    codesBox_->setGeometry(twips::truncatedRect(240, 240, 7575, 2415));
    txtFaults_->setGeometry(twips::truncatedRect(240, 360, 7095, 1815));
    noteLabel_ = new PlainLabel(this);
    noteLabel_->setGeometry(twips::truncatedRect(240, 2880, 7575, 375));
    noteLabel_->setWordWrap(true);
    // Margins of 240 surround the content, giving 8055 by 3495 twips.
    setFixedSize(twips::truncatedRect(0, 0, 240 + 7575 + 240, 2880 + 375 + 240).size());
    applyLanguage();
}

// Needs noteLabel_ to exist, so the constructor calls it last.
void AirBagPastCodesWindow::applyLanguage()
{
    setWindowTitle(langText(texts::SelfDiagAirBagPastCaption));
    codesBox_->setTitle(langText(texts::SelfDiagAirBagPastFrame));
    noteLabel_->setText(langText(texts::SelfDiagAirBagPastNote));
}
