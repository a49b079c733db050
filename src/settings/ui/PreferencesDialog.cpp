#include "settings/ui/PreferencesDialog.h"

#include "common/ui/FieldFocus.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "settings/TyreSize.h"
#include "settings/ui/DialogFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

class DialogQuestion : public LangFileQuestion {
public:
    QString askLangFile(QWidget *parent, const QString &folder) override
    {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("Lang Files (*.lang)"), QStringLiteral("All Files (*)")});
        dialog.setDefaultSuffix(QStringLiteral("lang"));
        dialog.setDirectory(folder);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }
};

std::shared_ptr<LangFileQuestion> &fileQuestion()
{
    static std::shared_ptr<LangFileQuestion> question;
    return question;
}

QLineEdit *field(QWidget *parent, const char *name, int maxChars)
{
    QLineEdit *edit = dialog::textBox(parent, name, maxChars + 3);
    dialog::limitTyping(edit, maxChars);
    return edit;
}

// A framed drop-down list of its own, as the unit and design choices are laid out.
QGroupBox *framed(QWidget *parent, const char *name, QWidget *content)
{
    QGroupBox *g = dialog::frame(parent, name);
    content->setParent(g);
    auto *l = new QHBoxLayout(g);
    l->addWidget(content);
    return g;
}

} // namespace

PreferencesDialog::PreferencesDialog(QWidget *owner, MainCommands *main)
    : SettingsDialog(owner, QStringLiteral("PreferencesDialog"), FirstFocus::Save), main_(main)
{
    setWindowTitle(QStringLiteral("Preferences"));
    build();
    loadSettings();
}

void PreferencesDialog::setFileQuestion(std::shared_ptr<LangFileQuestion> question)
{
    fileQuestion() = std::move(question);
}

void PreferencesDialog::build()
{
    // Tyre sizes: one row each, with the untranslated W, H and D before the boxes.
    Frame1 = dialog::frame(this, "Frame1");
    Label2 = dialog::label(Frame1, "Label2", "OEM size:");
    Label4 = dialog::label(Frame1, "Label4", "Current size:");
    txtSwidth = field(Frame1, "txtSwidth", 3);
    txtShight = field(Frame1, "txtShight", 2);
    txtSsize = field(Frame1, "txtSsize", 2);
    txtUwidth = field(Frame1, "txtUwidth", 3);
    txtUhight = field(Frame1, "txtUhight", 2);
    txtUsize = field(Frame1, "txtUsize", 2);
    auto *g1 = new QGridLayout(Frame1);
    QLineEdit *rows[2][3] = {{txtSwidth, txtShight, txtSsize}, {txtUwidth, txtUhight, txtUsize}};
    const char *letters[3] = {"W", "H", "D"};
    g1->addWidget(Label2, 0, 0);
    g1->addWidget(Label4, 1, 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            g1->addWidget(new PlainLabel(QString::fromLatin1(letters[c]), Frame1), r, 1 + 2 * c, Qt::AlignRight);
            g1->addWidget(rows[r][c], r, 2 + 2 * c);
        }
    g1->setColumnStretch(7, 1);

    fraTrip = dialog::frame(this, "fraTrip");
    lblCylinder = dialog::label(fraTrip, "lblCylinder", "Number of Cylinders");
    cmbCylinders = dialog::list(fraTrip, "cmbCylinders", {});
    lblInjector = dialog::label(fraTrip, "lblInjector", "Injector Size (cc/min)");
    txtInjector = field(fraTrip, "txtInjector", 3);
    chcUSgallon = dialog::checkBox(fraTrip, "chcUSgallon", "US gallon");
    auto *gt = new QGridLayout(fraTrip);
    gt->addWidget(lblCylinder, 0, 0);
    gt->addWidget(cmbCylinders, 0, 1, Qt::AlignLeft);
    gt->addWidget(lblInjector, 1, 0);
    gt->addWidget(txtInjector, 1, 1, Qt::AlignLeft);
    gt->addWidget(chcUSgallon, 2, 0, 1, 2);
    gt->setColumnStretch(1, 1);

    Frame6 = dialog::frame(this, "Frame6");
    lblLangFile = dialog::label(Frame6, "lblLangFile");
    lblLangFile->setMinimumWidth(160);
    lblLangFile->setFrameShape(QFrame::StyledPanel);
    lblLangFile->setFrameShadow(QFrame::Sunken);
    btnBrowse = new QPushButton(QStringLiteral("Browse"), Frame6);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setAutoDefault(false); // as Save and Cancel, it does not answer Enter
    auto *g6 = new QHBoxLayout(Frame6);
    g6->addWidget(lblLangFile, 1);
    g6->addWidget(btnBrowse);

    cmbSpeed = dialog::list(this, "cmbSpeed", {QStringLiteral("KPH"), QStringLiteral("MPH")});
    cmbTemp = dialog::list(this, "cmbTemp", {QStringLiteral("Celsius"), QStringLiteral("Fahrenheit")});
    cmbGaugeDesign = dialog::list(this, "cmbGaugeDesign", {QStringLiteral("Classic"), QStringLiteral("Modern")});
    Frame2 = framed(this, "Frame2", cmbSpeed);
    Frame3 = framed(this, "Frame3", cmbTemp);
    Frame5 = framed(this, "Frame5", cmbGaugeDesign);

    // The arrows are the only way to change the correction: the number box is locked.
    updTimeCorr = new QSpinBox(this);
    updTimeCorr->setObjectName(QStringLiteral("updTimeCorr"));
    updTimeCorr->setRange(preferences::kTimeCorrMin, preferences::kTimeCorrMax);
    updTimeCorr->setSingleStep(1);
    updTimeCorr->setAlignment(Qt::AlignRight);
    txtTimeCorr = updTimeCorr->findChild<QLineEdit *>();
    txtTimeCorr->setObjectName(QStringLiteral("txtTimeCorr"));
    txtTimeCorr->setReadOnly(true);
    Frame4 = framed(this, "Frame4", updTimeCorr);

    auto *left = new QVBoxLayout;
    left->addWidget(Frame1);
    left->addWidget(fraTrip);
    left->addWidget(Frame6);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(Frame2);
    right->addWidget(Frame3);
    right->addWidget(Frame5);
    right->addWidget(Frame4);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right);
    QVBoxLayout *layout = fixedSizeLayout();
    layout->addLayout(columns);
    layout->addLayout(saveCancelRow(ButtonRow::BothRight));

    chainTabOrder({txtSwidth, txtShight, txtSsize, txtUwidth, txtUhight, txtUsize, cmbCylinders, txtInjector,
                   chcUSgallon, btnBrowse, cmbSpeed, cmbTemp, cmbGaugeDesign, updTimeCorr, btnSave, btnCancel});

    connect(btnBrowse, &QPushButton::clicked, this, &PreferencesDialog::browse);
}

void PreferencesDialog::loadSettings()
{
    cmbCylinders->addItems({QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8")});
    // The form's design, for every stored value that cannot be shown.
    const preferences::Fields f = preferences::load(preferences::Fields{});
    cmbCylinders->setCurrentIndex(f.cylinders);
    txtInjector->setText(f.injector);
    chcUSgallon->setChecked(f.usGallon);
    cmbSpeed->setCurrentIndex(f.speed);
    cmbTemp->setCurrentIndex(f.temperature);
    cmbGaugeDesign->setCurrentIndex(f.gaugeDesign);
    txtSwidth->setText(f.oemWidth);
    txtShight->setText(f.oemAspect);
    txtSsize->setText(f.oemRim);
    txtUwidth->setText(f.currentWidth);
    txtUhight->setText(f.currentAspect);
    txtUsize->setText(f.currentRim);
    updTimeCorr->setValue(f.timeCorr);
    langFile_ = f.langFile;
    showLangFile();
    setCaptions();
}

void PreferencesDialog::showLangFile()
{
    lblLangFile->setText(preferences::fileNamePart(langFile_));
    lblLangFile->setToolTip(langFile_);
}

void PreferencesDialog::setCaptions()
{
    setWindowTitle(langText(texts::PrefTitle));
    Frame1->setTitle(langText(texts::PrefFrameTyre));
    Frame4->setTitle(langText(texts::PrefFrameTiming));
    Frame5->setTitle(langText(texts::PrefFrameGaugeDesign));
    Frame2->setTitle(langText(texts::PrefFrameSpeedUnit));
    Frame3->setTitle(langText(texts::PrefFrameTempUnit));
    fraTrip->setTitle(langText(texts::PrefFrameTrip));
    Frame6->setTitle(langText(texts::PrefFrameLangFile));
    Label2->setText(langText(texts::PrefOemSize));
    Label4->setText(langText(texts::PrefCurrentSize));
    lblCylinder->setText(langText(texts::PrefCylinders));
    lblInjector->setText(langText(texts::PrefInjector));
    chcUSgallon->setText(langText(texts::PrefUsGallon));
    btnSave->setText(langText(texts::CommsSave));
    btnCancel->setText(langText(texts::CommsCancel));
    btnBrowse->setText(langText(texts::DataLogBrowse));
}

preferences::Fields PreferencesDialog::fields() const
{
    preferences::Fields f;
    f.speed = cmbSpeed->currentIndex();
    f.temperature = cmbTemp->currentIndex();
    f.gaugeDesign = cmbGaugeDesign->currentIndex();
    f.timeCorr = updTimeCorr->value();
    f.oemWidth = txtSwidth->text();
    f.oemAspect = txtShight->text();
    f.oemRim = txtSsize->text();
    f.currentWidth = txtUwidth->text();
    f.currentAspect = txtUhight->text();
    f.currentRim = txtUsize->text();
    f.cylinders = cmbCylinders->currentIndex();
    f.injector = txtInjector->text();
    f.usGallon = chcUSgallon->isChecked();
    f.langFile = langFile_;
    return f;
}

void PreferencesDialog::browse()
{
    QString folder = preferences::folderPart(langFile_);
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath(); // where English.lang comes with the program
    std::shared_ptr<LangFileQuestion> question = fileQuestion();
    if (!question)
        question = std::make_shared<DialogQuestion>();
    QPointer<PreferencesDialog> self(this);
    const QString chosen = question->askLangFile(this, folder);
    if (!self || chosen.isEmpty())
        return;
    langFile_ = chosen;
    showLangFile();
}

QLineEdit *PreferencesDialog::firstBadTyreBox() const
{
    const std::pair<QLineEdit *, int> boxes[] = {{txtSwidth, 3}, {txtShight, 2}, {txtSsize, 2},
                                                 {txtUwidth, 3}, {txtUhight, 2}, {txtUsize, 2}};
    for (const auto &[box, digits] : boxes)
        if (!tyre::hasDigits(box->text(), digits))
            return box;
    // Every size reads, but one tyre has no circumference.
    const auto oem = tyre::parse(txtSwidth->text(), txtShight->text(), txtSsize->text());
    return oem && tyre::circumference(*oem) > 0 ? txtUwidth : txtSwidth;
}

void PreferencesDialog::save()
{
    switch (preferences::save(fields())) {
    case preferences::Outcome::BadTyre:
        warn(langText(texts::PrefInvalidTyre));
        field_focus::returnTo(firstBadTyreBox());
        return;
    case preferences::Outcome::BadInjector:
        warn(langText(texts::PrefInvalidInjector));
        field_focus::returnTo(txtInjector);
        return;
    // Closing would lose the edits without a word.
    case preferences::Outcome::NotWritten: warn(langText(texts::SettingsNotSaved)); return;
    case preferences::Outcome::Saved: break;
    }
    applyAndClose(main_);
}
