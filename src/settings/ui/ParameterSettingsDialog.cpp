/*
 * Edits the range, scale and alert settings of one catalogue parameter at a time. Choosing a
 * parameter in the list loads its stored fields into the boxes; saving reads the boxes back, has
 * them checked, and stores them under the list position. A failed check or a failed store leaves
 * the dialog open with the typed text in place. The list position ties everything together, so the
 * list has to keep the order of the catalogue.
 */
#include "settings/ui/ParameterSettingsDialog.h"

#include "common/ui/FieldFocus.h"
#include "params/SharedData.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "settings/ParamRanges.h"
#include "settings/ui/DialogFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Room for any whole number of the catalogue's fields.
constexpr int kNumberWidth = 12;

} // namespace

ParameterSettingsDialog::ParameterSettingsDialog(QWidget *owner, const UserPreferences &prefs)
    : SettingsDialog(owner, QStringLiteral("ParameterSettingsDialog")), prefs_(prefs)
{
    // The boxes must exist before loading, which writes the fields of the chosen parameter
    // straight into them.
    build();
    loadSettings();
}

void ParameterSettingsDialog::build()
{
    parameterBox = dialog::frame(this, "Frame1");
    cmbParams = dialog::list(parameterBox, "cmbParams");
    // The width follows the minimum of 16 characters set below, not the longest parameter name, so
    // a long name cannot stretch the dialog.
    cmbParams->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbParams->setMinimumContentsLength(16);
    cmbParams->setMaxVisibleItems(20);
    auto *f1 = new QVBoxLayout(parameterBox);
    f1->addWidget(cmbParams);

    rangeBox = dialog::frame(this, "Frame2");
    minLabel = dialog::label(rangeBox, "Label1");
    txtMin = dialog::textBox(rangeBox, "txtMin", kNumberWidth);
    warnLabel = dialog::label(rangeBox, "Label2");
    txtWarn = dialog::textBox(rangeBox, "txtWarn", kNumberWidth);
    maxLabel = dialog::label(rangeBox, "Label3");
    txtMax = dialog::textBox(rangeBox, "txtMax", kNumberWidth);
    decimalsLabel = dialog::label(rangeBox, "Label4");
    txtDecPoint = dialog::textBox(rangeBox, "txtDecPoint", kNumberWidth);
    chbAlert = dialog::checkBox(rangeBox, "chbAlert");
    // Caption on the left, box in the column of the text boxes.
    chbAlert->setLayoutDirection(Qt::RightToLeft);
    auto *f2 = new QGridLayout(rangeBox);
    f2->addWidget(minLabel, 0, 0);
    f2->addWidget(txtMin, 0, 1);
    f2->addWidget(warnLabel, 1, 0);
    f2->addWidget(txtWarn, 1, 1);
    f2->addWidget(maxLabel, 2, 0);
    f2->addWidget(txtMax, 2, 1);
    f2->addWidget(decimalsLabel, 3, 0);
    f2->addWidget(txtDecPoint, 3, 1);
    // The check box spans both columns of its row, as it carries its caption itself.
    f2->addWidget(chbAlert, 4, 0, 1, 2, Qt::AlignLeft);
    // Spare width goes to the captions, which keeps the number boxes flush at the right edge.
    f2->setColumnStretch(0, 1);

    classicGaugeBox = dialog::frame(this, "Frame3");
    tickerLabel = dialog::label(classicGaugeBox, "Label5");
    txtTicker = dialog::textBox(classicGaugeBox, "txtTicker", kNumberWidth);
    subTickerLabel = dialog::label(classicGaugeBox, "Label6");
    txtSubTicker = dialog::textBox(classicGaugeBox, "txtSubTicker", kNumberWidth);
    auto *f3 = new QGridLayout(classicGaugeBox);
    f3->addWidget(tickerLabel, 0, 0);
    f3->addWidget(txtTicker, 0, 1);
    f3->addWidget(subTickerLabel, 1, 0);
    f3->addWidget(txtSubTicker, 1, 1);
    f3->setColumnStretch(0, 1);

    QVBoxLayout *layout = fixedSizeLayout();
    layout->addWidget(parameterBox);
    layout->addWidget(rangeBox);
    layout->addWidget(classicGaugeBox);
    layout->addSpacing(4);
    layout->addLayout(saveCancelRow(ButtonRow::SaveLeftCancelRight));

    chainTabOrder({cmbParams, txtMin, txtWarn, txtMax, txtDecPoint, chbAlert, txtTicker, txtSubTicker, btnSave,
                   btnCancel});
}

void ParameterSettingsDialog::loadSettings()
{
    const SharedData &data = shared();
    // Items go in unsorted and none is skipped: the index in the list is what load and save are
    // given.
    for (const GaugeInfo &entry : data.catalogue())
        cmbParams->addItem(entry.Name());
    // Connected after filling, because the first item added to an empty list makes it current and
    // would already raise the signal.
    connect(cmbParams, &QComboBox::currentIndexChanged, this, &ParameterSettingsDialog::parameterChosen);
    // If the last saved position is 0, the list already stands there and no signal comes, hence
    // the direct call below; for another valid position the fields are simply loaded twice.
    cmbParams->setCurrentIndex(ranges::lastSaved());
    parameterChosen(); // also when the list already stood there
    setCaptions();
}

void ParameterSettingsDialog::setCaptions()
{
    setWindowTitle(langText(texts::ParamSetTitle));
    parameterBox->setTitle(langText(texts::ParamSetFrameParam));
    rangeBox->setTitle(langText(texts::ParamSetFrameRange));
    classicGaugeBox->setTitle(langText(texts::ParamSetFrameClassic));
    minLabel->setText(langText(texts::ParamSetMin));
    warnLabel->setText(langText(texts::ParamSetWarn));
    maxLabel->setText(langText(texts::ParamSetMax));
    decimalsLabel->setText(langText(texts::ParamSetDecPoint));
    chbAlert->setText(langText(texts::ParamSetAlert));
    tickerLabel->setText(langText(texts::ParamSetTicker));
    subTickerLabel->setText(langText(texts::ParamSetSubTicker));
    btnSave->setText(langText(texts::CommsSave));
    btnCancel->setText(langText(texts::CommsCancel));
}

void ParameterSettingsDialog::parameterChosen()
{
    // Loading replaces whatever is in the boxes, including edits to the previous parameter that
    // were not saved.
    const auto fields = ranges::load(cmbParams->currentIndex());
    if (!fields)
        return; // the boxes keep what they show
    txtMin->setText(fields->min);
    txtWarn->setText(fields->warn);
    txtMax->setText(fields->max);
    txtDecPoint->setText(fields->decPoint);
    txtTicker->setText(fields->ticker);
    txtSubTicker->setText(fields->subTicker);
    chbAlert->setChecked(fields->alert);
}

void ParameterSettingsDialog::save()
{
    // Texts are taken as typed; ranges::check judges them before anything is stored.
    ranges::Fields f;
    f.min = txtMin->text();
    f.warn = txtWarn->text();
    f.max = txtMax->text();
    f.decPoint = txtDecPoint->text();
    f.ticker = txtTicker->text();
    f.subTicker = txtSubTicker->text();
    f.alert = chbAlert->isChecked();

    if (const auto refusal = ranges::check(f)) {
        msgbox::show(ranges::message(*refusal), QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::None);
        // A new ranges::Box value needs its case here, or a null box is passed on to returnTo.
        QLineEdit *box = nullptr;
        switch (refusal->box) {
        case ranges::Box::Min: box = txtMin; break;
        case ranges::Box::Warn: box = txtWarn; break;
        case ranges::Box::Max: box = txtMax; break;
        case ranges::Box::DecPoint: box = txtDecPoint; break;
        case ranges::Box::Ticker: box = txtTicker; break;
        case ranges::Box::SubTicker: box = txtSubTicker; break;
        }
        field_focus::returnTo(box);
        return;
    }
    // Only a successful save closes the dialog. The other outcomes leave it open, so the user can
    // correct or retry.
    switch (ranges::save(cmbParams->currentIndex(), f, prefs_)) {
    case ranges::SaveResult::Saved:
        close();
        return;
    case ranges::SaveResult::StoreFailed:
        warn(langText(texts::SelectionStoreFailed), QStringLiteral("Error!"));
        return;
    case ranges::SaveResult::Refused:
        return; // no parameter chosen: nothing to store it under
    }
}
