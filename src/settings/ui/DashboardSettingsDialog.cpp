/*
 * Lets the user pick the parameter of each dashboard gauge and type the two alert limits, then
 * checks and stores them. Construction builds the controls and then fills them from the selection
 * and the stored limits; the captions come last, from the language texts. On saving, the boxes are
 * gathered into one choice, which is either refused with a message or handed on to be stored. The
 * gauge and limit fields use the helpers shared with the other settings dialogs.
 */
#include "settings/ui/DashboardSettingsDialog.h"

#include "common/ui/FieldFocus.h"
#include "settings/ui/CatalogueChoice.h"
#include "settings/ui/DialogFields.h"

#include "params/SharedData.h"
#include "lang/Texts.h"
#include "settings/GaugeSelection.h"
#include "settings/ParamChoiceList.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

// A centred box that takes at most maxChars typed characters.
QLineEdit *limitField(QWidget *parent, const char *name, int maxChars)
{
    // The box is four glyphs wider than the limit, so a four-character RPM limit gets a box eight
    // glyphs wide.
    QLineEdit *edit = dialog::textBox(parent, name, maxChars + 4);
    edit->setAlignment(Qt::AlignCenter);
    dialog::limitTyping(edit, maxChars);
    return edit;
}

} // namespace

DashboardSettingsDialog::DashboardSettingsDialog(QWidget *owner, const UserPreferences &prefs, GaugeSelections &selections)
    : SettingsDialog(owner, QStringLiteral("DashboardSettingsDialog")), prefs_(prefs), selections_(selections)
{
    // The controls must exist first: loadSettings writes through pointers that are null until
    // build has run.
    build();
    loadSettings();
}

void DashboardSettingsDialog::build()
{
    auto *gauges = new QHBoxLayout;
    for (int g = 0; g < 2; ++g) {
        std::tie(gaugeBoxes[g], cmbGauge[g]) = gaugeCell(this, g);
        gauges->addWidget(gaugeBoxes[g]);
    }

    alertsBox = dialog::frame(this, "Frame2");
    rpmLimitLabel = dialog::label(alertsBox, "Label1");
    txtRPM = limitField(alertsBox, "txtRPM", 4);
    speedLimitLabel = dialog::label(alertsBox, "Label3");
    txtSpeed = limitField(alertsBox, "txtSpeed", 3);
    auto *limits = new QHBoxLayout(alertsBox);
    limits->addStretch(1);
    limits->addWidget(rpmLimitLabel);
    limits->addWidget(txtRPM);
    limits->addSpacing(30);
    limits->addWidget(speedLimitLabel);
    limits->addWidget(txtSpeed);
    limits->addStretch(1);

    QVBoxLayout *layout = fixedSizeLayout();
    layout->addLayout(gauges);
    layout->addWidget(alertsBox);
    layout->addSpacing(4);
    layout->addLayout(saveCancelRow(ButtonRow::SaveLeftCancelRight));

    chainTabOrder({cmbGauge[0], cmbGauge[1], txtRPM, txtSpeed, btnSave, btnCancel});
}

void DashboardSettingsDialog::loadSettings()
{
    fillGaugeLists(cmbGauge, choice::Dialog::Dashboard, selections_.dashSelection(), prefs_.diesel());
    txtRPM->setText(selection::storedRpm());
    txtSpeed->setText(selection::storedSpeed());
    setCaptions();
}

void DashboardSettingsDialog::setCaptions()
{
    setWindowTitle(langText(texts::DashSetupTitle));
    gaugeBoxes[0]->setTitle(langText(texts::DashSetupGauge1));
    gaugeBoxes[1]->setTitle(langText(texts::DashSetupGauge2));
    alertsBox->setTitle(langText(texts::DashSetupAlerts));
    rpmLimitLabel->setText(langText(texts::DashSetupRpm));
    speedLimitLabel->setText(langText(texts::DashSetupSpeed));
    btnSave->setText(langText(texts::CommsSave));
    btnCancel->setText(langText(texts::CommsCancel));
}

void DashboardSettingsDialog::save()
{
    selection::DashChoice choice;
    choice.gauges = selectedIndices(cmbGauge);
    choice.rpm = txtRPM->text();
    choice.speed = txtSpeed->text();

    // The refusal is a pointer to a text, so comparing addresses tells which limit failed;
    // anything but the RPM text sends the user to the speed box. Nothing has been stored at this
    // point.
    if (const texts::Text *refusal = selection::dashRefusal(choice)) {
        warn(langText(*refusal));
        field_focus::returnTo(refusal == &texts::DashSetupBadRpm ? txtRPM : txtSpeed);
        return;
    }
    // Reached only with limits that were not refused.
    endSelectionSave(selection::saveDashSelection(selections_, choice));
}
