/*
 * Lets the user pick what each of twelve gauges shows and which of four registers go with them.
 * The constructor creates the widgets first and then fills them from the shared data, so the slots
 * and event handlers find complete lists and boxes. Edits live only in the widgets until Save
 * gathers them into one DisplayChoice and hands it to the selection code, whose result decides
 * whether the window closes or stays open with a message. Cancel and Escape close without saving
 * anything.
 */
#include "settings/ui/frmSettings.h"

#include "app/ui/DialogPlacement.h"
#include "settings/ui/CatalogueChoice.h"

#include "common/SharedData.h"
#include "display/RequestList.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "settings/GaugeSelection.h"
#include "settings/ParamChoiceList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Heads the message boxes only; the window's own title is a translated text set in setCaptions.
const QString kTitle = QStringLiteral("Dazide Torvane I");

// Entry g captions Frame1[g], so the order here must follow the gauge index. Pointers are kept so
// that langText looks the words up when the captions are set.
constexpr std::array<const texts::Text *, 12> kGaugeCaptions{
    &texts::DisplaySetupGauge1,  &texts::DisplaySetupGauge2,  &texts::DisplaySetupGauge3,
    &texts::DisplaySetupGauge4,  &texts::DisplaySetupGauge5,  &texts::DisplaySetupGauge6,
    &texts::DisplaySetupGauge7,  &texts::DisplaySetupGauge8,  &texts::DisplaySetupGauge9,
    &texts::DisplaySetupGauge10, &texts::DisplaySetupGauge11, &texts::DisplaySetupGauge12};
// Entry r captions chkReg[r]; the same r is passed to the register support check and used in the
// saved choice.
constexpr std::array<const texts::Text *, 4> kRegisterCaptions{
    &texts::DisplaySetupReg13, &texts::DisplaySetupReg1E, &texts::DisplaySetupReg1F, &texts::DisplaySetupReg21};

} // namespace

frmSettings::frmSettings(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSettings"));
    // Must come before Form_Load, which uses every widget pointer made here.
    build();
    Form_Load();
}

void frmSettings::build()
{
    auto *gauges = new QGridLayout;
    for (int g = 0; g < 12; ++g) {
        Frame1[g] = new QGroupBox(this);
        Frame1[g]->setObjectName(QStringLiteral("Frame1_%1").arg(g));
        cmbGauge[g] = new QComboBox(Frame1[g]);
        cmbGauge[g]->setObjectName(QStringLiteral("cmbGauge%1").arg(g));
        // As wide as the longest long name, whether or not the list holds it.
        cmbGauge[g]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbGauge[g]->setMinimumContentsLength(30);
        cmbGauge[g]->setMaxVisibleItems(20);
        auto *inner = new QVBoxLayout(Frame1[g]);
        inner->addWidget(cmbGauge[g]);
        // Six rows, filled column by column: g = 7 gives row 1, column 1, beside g = 1.
        gauges->addWidget(Frame1[g], g % 6, g / 6);
    }

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto *registers = new QHBoxLayout(Frame2);
    for (int r = 0; r < 4; ++r) {
        chkReg[r] = new QCheckBox(Frame2);
        chkReg[r]->setObjectName(QStringLiteral("chkReg%1").arg(r));
        // Stays disabled until Form_Load has asked whether the register is supported.
        chkReg[r]->setEnabled(false);
        registers->addWidget(chkReg[r]);
    }

    btnSave = new QPushButton(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnSave, btnCancel}) {
        b->setAutoDefault(false); // Enter in a list must not save
        b->setMinimumWidth(90);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    // Ties the window to the layout's size hint, so it fits the translated captions and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(gauges);
    layout->addWidget(Frame2);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    // Tab order differs from the layout: the check boxes sit above the buttons but come after
    // them, so Tab goes from the last list straight to Save.
    std::vector<QWidget *> order(cmbGauge.begin(), cmbGauge.end());
    order.push_back(btnSave);
    order.push_back(btnCancel);
    order.insert(order.end(), chkReg.begin(), chkReg.end());
    // Links neighbouring pairs, hence the start at 1.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSave, &QPushButton::clicked, this, &frmSettings::btnSave_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSettings::btnCancel_Click);
}

void frmSettings::Form_Load()
{
    setCaptions();
    const SharedData &data = shared();
    const std::vector<choice::Item> items = choice::choiceList(choice::Dialog::DataDisplay);
    // Each list gets the same entries, with the item's index stored as data beside the text, so a
    // choice need not depend on its row.
    for (QComboBox *list : cmbGauge)
        for (const choice::Item &item : items)
            list->addItem(item.text, item.index);
    // Only after filling, since an entry must be in the list before it can be selected.
    for (int c = 0; c < 12; ++c)
        selectIndex(cmbGauge[c], data.GaugeSel[std::size_t(c)]);
    // A box can be ticked exactly when the data display will accept it.
    for (int r = 0; r < 4; ++r) {
        const bool supported = requests::switchRegisterSupported(r);
        chkReg[r]->setEnabled(supported);
        // An unsupported register shows unticked even if it is stored as ticked. Its box is also
        // disabled, so the next save passes false for it.
        chkReg[r]->setChecked(supported && selection::storedRegisterTicked(r));
    }
}

void frmSettings::setCaptions()
{
    setWindowTitle(langText(texts::DisplaySetupTitle));
    for (int g = 0; g < 12; ++g)
        Frame1[g]->setTitle(langText(*kGaugeCaptions[g]));
    Frame2->setTitle(langText(texts::DisplaySetupRegisters));
    for (int r = 0; r < 4; ++r)
        chkReg[r]->setText(langText(*kRegisterCaptions[r]));
    btnSave->setText(langText(texts::DisplaySetupSave));
    btnCancel->setText(langText(texts::DisplaySetupCancel));
}

void frmSettings::btnSave_Click()
{
    // Collected in full before saving, so the selection code judges all twelve gauges and four
    // registers together.
    selection::DisplayChoice choice;
    for (int g = 0; g < 12; ++g)
        choice.gauges[g] = selectedIndex(cmbGauge[g]);
    for (int r = 0; r < 4; ++r)
        choice.registers[r] = chkReg[r]->isChecked();

    // Only Saved closes the window. The other results leave it open with the user's choices still
    // in the widgets, ready for another try.
    switch (selection::saveDisplaySelection(choice)) {
    case selection::SaveResult::Saved:
        close();
        return;
    case selection::SaveResult::StoreFailed:
        msgbox::show(langText(texts::SelectionStoreFailed), kTitle, msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        return;
    case selection::SaveResult::NoSelection:
    case selection::SaveResult::ReadBackFailed:
        msgbox::show(QString::fromLatin1(selection::kSelectEveryGauge), kTitle, msgbox::Buttons::Ok,
                     msgbox::Icon::None);
        return;
    }
}

void frmSettings::btnCancel_Click() { close(); }

void frmSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // placed_ is a member so that the placement is remembered from one show to the next.
    centreOnOwnerOnce(this, placed_);
}

void frmSettings::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not close on Escape as a QDialog does, so it is handled here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
