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

ParameterSettingsDialog::ParameterSettingsDialog(QWidget *owner) : SettingsDialog(owner, QStringLiteral("ParameterSettingsDialog"))
{
    build();
    loadSettings();
}

void ParameterSettingsDialog::build()
{
    Frame1 = dialog::frame(this, "Frame1");
    cmbParams = dialog::list(Frame1, "cmbParams");
    cmbParams->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbParams->setMinimumContentsLength(16);
    cmbParams->setMaxVisibleItems(20);
    auto *f1 = new QVBoxLayout(Frame1);
    f1->addWidget(cmbParams);

    Frame2 = dialog::frame(this, "Frame2");
    Label1 = dialog::label(Frame2, "Label1");
    txtMin = dialog::textBox(Frame2, "txtMin", kNumberWidth);
    Label2 = dialog::label(Frame2, "Label2");
    txtWarn = dialog::textBox(Frame2, "txtWarn", kNumberWidth);
    Label3 = dialog::label(Frame2, "Label3");
    txtMax = dialog::textBox(Frame2, "txtMax", kNumberWidth);
    Label4 = dialog::label(Frame2, "Label4");
    txtDecPoint = dialog::textBox(Frame2, "txtDecPoint", kNumberWidth);
    chbAlert = dialog::checkBox(Frame2, "chbAlert");
    // Caption on the left, box in the column of the text boxes.
    chbAlert->setLayoutDirection(Qt::RightToLeft);
    auto *f2 = new QGridLayout(Frame2);
    f2->addWidget(Label1, 0, 0);
    f2->addWidget(txtMin, 0, 1);
    f2->addWidget(Label2, 1, 0);
    f2->addWidget(txtWarn, 1, 1);
    f2->addWidget(Label3, 2, 0);
    f2->addWidget(txtMax, 2, 1);
    f2->addWidget(Label4, 3, 0);
    f2->addWidget(txtDecPoint, 3, 1);
    f2->addWidget(chbAlert, 4, 0, 1, 2, Qt::AlignLeft);
    f2->setColumnStretch(0, 1);

    Frame3 = dialog::frame(this, "Frame3");
    Label5 = dialog::label(Frame3, "Label5");
    txtTicker = dialog::textBox(Frame3, "txtTicker", kNumberWidth);
    Label6 = dialog::label(Frame3, "Label6");
    txtSubTicker = dialog::textBox(Frame3, "txtSubTicker", kNumberWidth);
    auto *f3 = new QGridLayout(Frame3);
    f3->addWidget(Label5, 0, 0);
    f3->addWidget(txtTicker, 0, 1);
    f3->addWidget(Label6, 1, 0);
    f3->addWidget(txtSubTicker, 1, 1);
    f3->setColumnStretch(0, 1);

    QVBoxLayout *layout = fixedSizeLayout();
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);
    layout->addSpacing(4);
    layout->addLayout(saveCancelRow(ButtonRow::SaveLeftCancelRight));

    chainTabOrder({cmbParams, txtMin, txtWarn, txtMax, txtDecPoint, chbAlert, txtTicker, txtSubTicker, btnSave,
                   btnCancel});
}

void ParameterSettingsDialog::loadSettings()
{
    const SharedData &data = shared();
    for (const GaugeInfo &entry : data.catalogue())
        cmbParams->addItem(entry.Name());
    connect(cmbParams, &QComboBox::currentIndexChanged, this, &ParameterSettingsDialog::parameterChosen);
    cmbParams->setCurrentIndex(ranges::lastSaved());
    parameterChosen(); // also when the list already stood there
    setCaptions();
}

void ParameterSettingsDialog::setCaptions()
{
    setWindowTitle(langText(texts::ParamSetTitle));
    Frame1->setTitle(langText(texts::ParamSetFrameParam));
    Frame2->setTitle(langText(texts::ParamSetFrameRange));
    Frame3->setTitle(langText(texts::ParamSetFrameClassic));
    Label1->setText(langText(texts::ParamSetMin));
    Label2->setText(langText(texts::ParamSetWarn));
    Label3->setText(langText(texts::ParamSetMax));
    Label4->setText(langText(texts::ParamSetDecPoint));
    chbAlert->setText(langText(texts::ParamSetAlert));
    Label5->setText(langText(texts::ParamSetTicker));
    Label6->setText(langText(texts::ParamSetSubTicker));
    btnSave->setText(langText(texts::CommsSave));
    btnCancel->setText(langText(texts::CommsCancel));
}

void ParameterSettingsDialog::parameterChosen()
{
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
    ranges::Fields f;
    f.min = txtMin->text();
    f.warn = txtWarn->text();
    f.max = txtMax->text();
    f.decPoint = txtDecPoint->text();
    f.ticker = txtTicker->text();
    f.subTicker = txtSubTicker->text();
    f.alert = chbAlert->isChecked();

    if (const auto refusal = ranges::check(f)) {
        msgbox::show(langText(*refusal->text), QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::None);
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
    switch (ranges::save(cmbParams->currentIndex(), f)) {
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
