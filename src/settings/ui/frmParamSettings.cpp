/*
 * Edits the range, warning, decimal and ticker values of one parameter at a time. Choosing a
 * parameter in the list loads its stored values into the boxes, and Save sends the boxes' texts
 * through a check and then stores them under the row chosen at that moment. The list's row number
 * is the key for both loading and storing, so the rows must keep the order of the catalogue. A
 * refused value brings the user back to the box at fault, while a successful Save closes the
 * window.
 */
#include "settings/ui/frmParamSettings.h"

#include "app/ui/DialogPlacement.h"
#include "common/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "settings/ParamRanges.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a box twelve digits wide in its own font. It has no validator, so any text can be typed
// and reaches ranges::check() on Save.
QLineEdit *numberField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12);
    return edit;
}

QLabel *rowLabel(QWidget *parent, const char *name)
{
    auto *l = new PlainLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

frmParamSettings::frmParamSettings(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmParamSettings"));
    // Has to run before Form_Load(), which uses the list and the boxes at once.
    build();
    Form_Load();
}

void frmParamSettings::build()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    cmbParams = new QComboBox(Frame1);
    cmbParams->setObjectName(QStringLiteral("cmbParams"));
    // Sizes the list by the 16 characters below instead of its entries, so long parameter names do
    // not widen the window.
    cmbParams->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbParams->setMinimumContentsLength(16);
    cmbParams->setMaxVisibleItems(20);
    auto *f1 = new QVBoxLayout(Frame1);
    f1->addWidget(cmbParams);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Label1 = rowLabel(Frame2, "Label1");
    txtMin = numberField(Frame2, "txtMin");
    Label2 = rowLabel(Frame2, "Label2");
    txtWarn = numberField(Frame2, "txtWarn");
    Label3 = rowLabel(Frame2, "Label3");
    txtMax = numberField(Frame2, "txtMax");
    Label4 = rowLabel(Frame2, "Label4");
    txtDecPoint = numberField(Frame2, "txtDecPoint");
    chbAlert = new QCheckBox(Frame2);
    chbAlert->setObjectName(QStringLiteral("chbAlert"));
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
    // The caption column takes any spare width, which keeps the text boxes together at the right
    // edge.
    f2->setColumnStretch(0, 1);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Label5 = rowLabel(Frame3, "Label5");
    txtTicker = numberField(Frame3, "txtTicker");
    Label6 = rowLabel(Frame3, "Label6");
    txtSubTicker = numberField(Frame3, "txtSubTicker");
    auto *f3 = new QGridLayout(Frame3);
    f3->addWidget(Label5, 0, 0);
    f3->addWidget(txtTicker, 0, 1);
    f3->addWidget(Label6, 1, 0);
    f3->addWidget(txtSubTicker, 1, 1);
    // The same stretch as in Frame2, so the boxes of both frames stay at the right.
    f3->setColumnStretch(0, 1);

    btnSave = new QPushButton(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnSave, btnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    // The window is sized by its layout, so the captions that are set after build() still get
    // their room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    // The Tab key goes down the window: the list, the range boxes with the alert, the tickers,
    // then the buttons.
    QWidget *order[] = {cmbParams, txtMin,   txtWarn, txtMax,   txtDecPoint, chbAlert,
                        txtTicker, txtSubTicker, btnSave, btnCancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSave, &QPushButton::clicked, this, &frmParamSettings::btnSave_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmParamSettings::btnCancel_Click);
}

void frmParamSettings::Form_Load()
{
    const SharedData &data = shared();
    // Adds every entry without skipping or sorting, so row n is catalogue entry n. Leaving one out
    // would shift the later rows, and load and save would use the wrong parameter.
    for (const GaugeInfo &entry : data.ParamCatalogue)
        cmbParams->addItem(entry.Name());
    // Connected after the filling, because the first item added to an empty list makes row 0
    // current and would already trigger a load.
    connect(cmbParams, &QComboBox::currentIndexChanged, this, &frmParamSettings::cmbParams_Click);
    // The signal comes only when the row changes. Row 0 is current after the filling, so a last
    // saved row of 0 emits nothing and the direct call below does the loading; with row 5 both
    // run, and the second load fills the boxes again.
    cmbParams->setCurrentIndex(ranges::lastSaved());
    cmbParams_Click(); // also when the list already stood there
    setCaptions();
}

void frmParamSettings::setCaptions()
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

void frmParamSettings::cmbParams_Click()
{
    // Reads the row from the list itself, so the signal and the direct call in Form_Load() work
    // alike. The row is -1 when the list is empty.
    const auto fields = ranges::load(cmbParams->currentIndex());
    if (!fields)
        return; // the boxes keep what they show
    // Overwrites whatever the boxes hold, so edits that were not saved are lost when another
    // parameter is chosen.
    txtMin->setText(fields->min);
    txtWarn->setText(fields->warn);
    txtMax->setText(fields->max);
    txtDecPoint->setText(fields->decPoint);
    txtTicker->setText(fields->ticker);
    txtSubTicker->setText(fields->subTicker);
    chbAlert->setChecked(fields->alert);
}

void frmParamSettings::btnSave_Click()
{
    // Collects the texts as typed; turning them into numbers is not done here.
    ranges::Fields f;
    f.min = txtMin->text();
    f.warn = txtWarn->text();
    f.max = txtMax->text();
    f.decPoint = txtDecPoint->text();
    f.ticker = txtTicker->text();
    f.subTicker = txtSubTicker->text();
    f.alert = chbAlert->isChecked();

    // An empty result means that the values passed. A refusal carries both the message and the box
    // it concerns, and returns before ranges::save() is reached.
    if (const auto refusal = ranges::check(f)) {
        msgbox::show(langText(*refusal->text), QStringLiteral("Error!"), msgbox::Buttons::Ok, msgbox::Icon::None);
        QLineEdit *box = nullptr;
        // Needs a case for each ranges::Box value, because box starts as null and is used right
        // after the switch.
        switch (refusal->box) {
        case ranges::Box::Min: box = txtMin; break;
        case ranges::Box::Warn: box = txtWarn; break;
        case ranges::Box::Max: box = txtMax; break;
        case ranges::Box::DecPoint: box = txtDecPoint; break;
        case ranges::Box::Ticker: box = txtTicker; break;
        case ranges::Box::SubTicker: box = txtSubTicker; break;
        }
        // Set after the message has been closed, since the message box takes the focus while it is
        // open.
        box->setFocus();
        // Selects the whole text, so that the next key typed replaces the refused value.
        box->setSelection(0, int(box->text().size()));
        return;
    }
    // Only Saved closes the window. After a failed store the boxes keep their values, so Save can
    // be tried again.
    switch (ranges::save(cmbParams->currentIndex(), f)) {
    case ranges::SaveResult::Saved:
        close();
        return;
    case ranges::SaveResult::StoreFailed:
        msgbox::show(langText(texts::SelectionStoreFailed), QStringLiteral("Error!"), msgbox::Buttons::Ok,
                     msgbox::Icon::Exclamation);
        return;
    case ranges::SaveResult::Refused:
        return; // no parameter chosen: nothing to store it under
    }
}

void frmParamSettings::btnCancel_Click() { close(); }

void frmParamSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Called on each show; placed_ tells it whether the window has already been placed.
    centreOnOwnerOnce(this, placed_);
}

void frmParamSettings::keyPressEvent(QKeyEvent *event)
{
    // Esc acts like Cancel and drops the edits. The key arrives here from a child widget only if
    // that widget did not use it.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
