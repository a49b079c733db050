/*
 * Lets the user pick a parameter for each of two gauges and type an RPM and a speed limit. The
 * constructor builds the widgets first and then fills them from the parameter list, the shared
 * data and the stored limits. Nothing is written while the user edits: Save gathers the widgets'
 * values into one DashChoice, has it checked and only then hands it over to be stored. The window
 * closes on success and stays open with its values after a refusal or a failure.
 */
#include "settings/ui/frmDashSetup.h"

#include "app/ui/DialogPlacement.h"
#include "common/ui/PlainLabel.h"
#include "settings/ui/CatalogueChoice.h"

#include "common/SharedData.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "settings/GaugeSelection.h"
#include "settings/ParamChoiceList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Dazide Torvane I");

// Limits typing only: a longer stored text is shown whole and can still be
// shortened, but no key makes a text longer than the limit.
class TypingLimit : public QValidator {
public:
    // The line edit is the validator's parent and deletes it, so edit_ stays valid for as long as
    // the validator is in use.
    TypingLimit(int maxChars, QLineEdit *edit) : QValidator(edit), max_(maxChars), edit_(edit) {}
    State validate(QString &input, int &) const override
    {
        // Only the length counts, so letters pass here and the content is left to the check in
        // btnSave_Click(). With a limit of 4, "6500" is Acceptable and "65000" is Invalid unless
        // the box's text is longer than those five characters.
        return input.size() <= max_ || input.size() < edit_->text().size() ? Acceptable : Invalid;
    }

private:
    int max_;
    QLineEdit *edit_;
};

QLineEdit *limitField(QWidget *parent, const char *name, int maxChars)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(new TypingLimit(maxChars, edit));
    // Room for the limit plus four digits in the box's own font: a limit of 4 gives eight digit
    // widths, a limit of 3 gives seven.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (maxChars + 4));
    return edit;
}

} // namespace

frmDashSetup::frmDashSetup(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDashSetup"));
    // The order matters: Form_Load() writes into widgets that build() creates.
    build();
    Form_Load();
}

void frmDashSetup::build()
{
    auto *gauges = new QHBoxLayout;
    // The index g ties the frame, the list and the object names together: gauge 0 gets Frame1_0
    // and cmbGauge0.
    for (int g = 0; g < 2; ++g) {
        Frame1[g] = new QGroupBox(this);
        Frame1[g]->setObjectName(QStringLiteral("Frame1_%1").arg(g));
        cmbGauge[g] = new QComboBox(Frame1[g]);
        cmbGauge[g]->setObjectName(QStringLiteral("cmbGauge%1").arg(g));
        // The width comes from the 30 characters set below and not from the longest entry, so
        // filling the lists later does not stretch the window.
        cmbGauge[g]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbGauge[g]->setMinimumContentsLength(30);
        cmbGauge[g]->setMaxVisibleItems(20);
        auto *inner = new QVBoxLayout(Frame1[g]);
        inner->addWidget(cmbGauge[g]);
        gauges->addWidget(Frame1[g]);
    }

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Label1 = new PlainLabel(Frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtRPM = limitField(Frame2, "txtRPM", 4);
    Label3 = new PlainLabel(Frame2);
    Label3->setObjectName(QStringLiteral("Label3"));
    txtSpeed = limitField(Frame2, "txtSpeed", 3);
    auto *limits = new QHBoxLayout(Frame2);
    limits->addStretch(1);
    limits->addWidget(Label1);
    limits->addWidget(txtRPM);
    limits->addSpacing(30);
    limits->addWidget(Label3);
    limits->addWidget(txtSpeed);
    limits->addStretch(1);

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
    // The window follows its layout's size hint, so it adapts when setCaptions() puts in texts of
    // another length.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(gauges);
    layout->addWidget(Frame2);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    // Runs once all the widgets sit in this window, since setTabOrder() needs both of its widgets
    // in the same one.
    QWidget *order[] = {cmbGauge[0], cmbGauge[1], txtRPM, txtSpeed, btnSave, btnCancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSave, &QPushButton::clicked, this, &frmDashSetup::btnSave_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmDashSetup::btnCancel_Click);
}

void frmDashSetup::Form_Load()
{
    const std::vector<choice::Item> items = choice::choiceList(choice::Dialog::Dashboard);
    // Both lists get the same items. Each row carries item.index as its data, so a row's position
    // need not equal the parameter's index.
    for (QComboBox *list : cmbGauge)
        for (const choice::Item &item : items)
            list->addItem(item.text, item.index);
    const SharedData &data = shared();
    // Comes after the filling, because a stored choice can only be selected once its row exists.
    for (int c = 0; c < 2; ++c)
        selectIndex(cmbGauge[c], data.DashSel[std::size_t(c)]);
    txtRPM->setText(selection::storedRpm());
    txtSpeed->setText(selection::storedSpeed());
    setCaptions();
}

void frmDashSetup::setCaptions()
{
    setWindowTitle(langText(texts::DashSetupTitle));
    Frame1[0]->setTitle(langText(texts::DashSetupGauge1));
    Frame1[1]->setTitle(langText(texts::DashSetupGauge2));
    Frame2->setTitle(langText(texts::DashSetupAlerts));
    Label1->setText(langText(texts::DashSetupRpm));
    Label3->setText(langText(texts::DashSetupSpeed));
    btnSave->setText(langText(texts::CommsSave));
    btnCancel->setText(langText(texts::CommsCancel));
}

void frmDashSetup::btnSave_Click()
{
    // The limits travel as the typed text; this method converts nothing.
    selection::DashChoice choice;
    for (int g = 0; g < 2; ++g)
        choice.gauges[g] = selectedIndex(cmbGauge[g]);
    choice.rpm = txtRPM->text();
    choice.speed = txtSpeed->text();

    // A null pointer means no objection. Otherwise it points to the message to show, and the
    // method returns before anything is stored.
    if (const texts::Text *refusal = selection::dashRefusal(choice)) {
        msgbox::show(langText(*refusal), kTitle, msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        return;
    }
    switch (selection::saveDashSelection(choice)) {
    case selection::SaveResult::Saved:
        close();
        return;
    case selection::SaveResult::StoreFailed:
        msgbox::show(langText(texts::SelectionStoreFailed), kTitle, msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        return;
    case selection::SaveResult::NoSelection:
    // Both results give the same message, without an icon, and leave the dialog open for another
    // try.
    case selection::SaveResult::ReadBackFailed:
        msgbox::show(QString::fromLatin1(selection::kSelectEveryGauge), kTitle, msgbox::Buttons::Ok,
                     msgbox::Icon::None);
        return;
    }
}

void frmDashSetup::btnCancel_Click() { close(); }

void frmDashSetup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // placed_ lives as long as the dialog, so the placing is remembered when the window is hidden
    // and shown again.
    centreOnOwnerOnce(this, placed_);
}

void frmDashSetup::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget, unlike QDialog, does not close on Esc by itself. Other keys go on to the
    // base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
