/*
 * Lets the user choose the parameter of each data display gauge and tick the switch registers to
 * go with them. The controls are built once; loading then gives them captions, fills the lists and
 * ticks the stored registers, leaving out those that are not supported. Saving copies list
 * positions and ticks into one choice and stores it without a check of its own. Gauge and register
 * numbers are array indices throughout, from 0.
 */
#include "settings/ui/DisplaySettingsDialog.h"

#include "settings/ui/CatalogueChoice.h"
#include "settings/ui/DialogFields.h"

#include "params/SharedData.h"
#include "display/RequestList.h"
#include "lang/Texts.h"
#include "settings/GaugeSelection.h"
#include "settings/ParamChoiceList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

// Entry g is the title of gauge g, so the order must follow the gauge boxes.
constexpr std::array<const texts::Text *, 12> kGaugeCaptions{
    &texts::DisplaySetupGauge1,  &texts::DisplaySetupGauge2,  &texts::DisplaySetupGauge3,
    &texts::DisplaySetupGauge4,  &texts::DisplaySetupGauge5,  &texts::DisplaySetupGauge6,
    &texts::DisplaySetupGauge7,  &texts::DisplaySetupGauge8,  &texts::DisplaySetupGauge9,
    &texts::DisplaySetupGauge10, &texts::DisplaySetupGauge11, &texts::DisplaySetupGauge12};
// Indexed as chkReg is; the same index also goes to the support check and the stored tick.
constexpr std::array<const texts::Text *, 4> kRegisterCaptions{
    &texts::DisplaySetupReg13, &texts::DisplaySetupReg1E, &texts::DisplaySetupReg1F, &texts::DisplaySetupReg21};

} // namespace

DisplaySettingsDialog::DisplaySettingsDialog(QWidget *owner, const UserPreferences &prefs, GaugeSelections &selections)
    : SettingsDialog(owner, QStringLiteral("DisplaySettingsDialog")), prefs_(prefs), selections_(selections)
{
    build();
    loadSettings();
}

void DisplaySettingsDialog::build()
{
    auto *gauges = new QGridLayout;
    for (int g = 0; g < 12; ++g) {
        std::tie(gaugeBoxes[g], cmbGauge[g]) = gaugeCell(this, g);
        // Fills two columns of six from the top down: gauge index 7 lands in row 1 (7 % 6), column
        // 1 (7 / 6).
        gauges->addWidget(gaugeBoxes[g], g % 6, g / 6);
    }

    registersBox = dialog::frame(this, "Frame2");
    auto *registers = new QHBoxLayout(registersBox);
    for (int r = 0; r < 4; ++r) {
        chkReg[r] = dialog::checkBox(registersBox, QStringLiteral("chkReg%1").arg(r));
        chkReg[r]->setEnabled(false);
        registers->addWidget(chkReg[r]);
    }

    QVBoxLayout *layout = fixedSizeLayout();
    layout->addLayout(gauges);
    layout->addWidget(registersBox);
    layout->addSpacing(4);
    layout->addLayout(saveCancelRow(ButtonRow::SaveLeftCancelRight));

    std::vector<QWidget *> order(cmbGauge.begin(), cmbGauge.end());
    order.push_back(btnSave);
    order.push_back(btnCancel);
    // The register boxes come after the buttons, so Tab passes from the last gauge list to Save.
    order.insert(order.end(), chkReg.begin(), chkReg.end());
    chainTabOrder(order);
}

void DisplaySettingsDialog::loadSettings()
{
    setCaptions();
    fillGaugeLists(cmbGauge, choice::Dialog::DataDisplay, selections_.gaugeSelection(), prefs_.diesel());
    // A box can be ticked exactly when the data display will accept it.
    for (int r = 0; r < 4; ++r) {
        const bool supported = requests::switchRegisterSupported(r);
        chkReg[r]->setEnabled(supported);
        // An unsupported register is shown unticked whatever is stored, and saving then passes it
        // on as unticked.
        chkReg[r]->setChecked(supported && selection::storedRegisterTicked(selections_, r));
    }
}

void DisplaySettingsDialog::setCaptions()
{
    setWindowTitle(langText(texts::DisplaySetupTitle));
    for (int g = 0; g < 12; ++g)
        gaugeBoxes[g]->setTitle(langText(*kGaugeCaptions[g]));
    registersBox->setTitle(langText(texts::DisplaySetupRegisters));
    for (int r = 0; r < 4; ++r)
        chkReg[r]->setText(langText(*kRegisterCaptions[r]));
    btnSave->setText(langText(texts::DisplaySetupSave));
    btnCancel->setText(langText(texts::DisplaySetupCancel));
}

void DisplaySettingsDialog::save()
{
    selection::DisplayChoice choice;
    choice.gauges = selectedIndices(cmbGauge);
    for (int r = 0; r < 4; ++r)
        choice.registers[r] = chkReg[r]->isChecked();
    endSelectionSave(selection::saveDisplaySelection(selections_, choice));
}
