/*
 * Sizes and captions the HICAS fault code window, whose list and controls come from
 * UnitCodesWindow.
 */
#include "units/ui/HicasCodesWindow.h"

#include "common/ui/Twips.h"
#include "lang/Texts.h"

#include <QGroupBox>
#include <QPlainTextEdit>

HicasCodesWindow::HicasCodesWindow(QWidget *owner, UnitFunctions *units) : UnitCodesWindow(owner, units)
{
    codesBox_->setGeometry(twips::truncatedRect(240, 240, 7575, 2415));
    txtFaults_->setGeometry(twips::truncatedRect(240, 360, 7095, 1815));
    // A margin of 240 twips on every side of the group box makes 8055 by 2895 twips.
    setFixedSize(twips::truncatedRect(0, 0, 240 + 7575 + 240, 240 + 2415 + 240).size());
    applyLanguage();
}

void HicasCodesWindow::applyLanguage()
{
    setWindowTitle(langText(texts::SelfDiagHICASCaption));
    codesBox_->setTitle(langText(texts::SelfDiagFrame));
}
