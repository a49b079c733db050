/*
 * Edits the general preferences: tyre sizes, trip data, language file, units, gauge design and
 * timing correction. The constructor builds the controls, fills them from the stored fields and
 * then sets the captions. The controls hold the edits themselves, apart from the language file,
 * whose full path is kept in a member because the label shows only its name. Saving gathers
 * everything into one set of fields and passes it to the preferences code, whose outcome decides
 * between a warning that leaves the dialog open and applying the changes and closing.
 */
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
    // Returns an empty string when the dialog is dismissed or gives no file. The path comes back
    // with the separators of the platform, the form in which browse keeps it.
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

// One question for the whole program, held until replaced; while it is empty, browse makes a file
// dialog question for the single call.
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
    // The control was created as a child of the dialog; from here on the frame owns and shows it.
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
    tyreBox = dialog::frame(this, "Frame1");
    oemSizeLabel = dialog::label(tyreBox, "Label2", "OEM size:");
    currentSizeLabel = dialog::label(tyreBox, "Label4", "Current size:");
    oemWidthBox = field(tyreBox, "txtSwidth", 3);
    oemAspectBox = field(tyreBox, "txtShight", 2);
    oemRimBox = field(tyreBox, "txtSsize", 2);
    currentWidthBox = field(tyreBox, "txtUwidth", 3);
    currentAspectBox = field(tyreBox, "txtUhight", 2);
    currentRimBox = field(tyreBox, "txtUsize", 2);
    auto *g1 = new QGridLayout(tyreBox);
    // Row and column here match the grid, so one loop can place both tyres.
    QLineEdit *rows[2][3] = {{oemWidthBox, oemAspectBox, oemRimBox},
                             {currentWidthBox, currentAspectBox, currentRimBox}};
    const char *letters[3] = {"W", "H", "D"};
    g1->addWidget(oemSizeLabel, 0, 0);
    g1->addWidget(currentSizeLabel, 1, 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // Letters take columns 1, 3 and 5 and boxes 2, 4 and 6: for the rim, c = 2 gives
            // column 5 for D and column 6 for its box.
            g1->addWidget(new PlainLabel(QString::fromLatin1(letters[c]), tyreBox), r, 1 + 2 * c, Qt::AlignRight);
            g1->addWidget(rows[r][c], r, 2 + 2 * c);
        }
    g1->setColumnStretch(7, 1);

    tripBox = dialog::frame(this, "fraTrip");
    lblCylinder = dialog::label(tripBox, "lblCylinder", "Number of Cylinders");
    cmbCylinders = dialog::list(tripBox, "cmbCylinders", {});
    lblInjector = dialog::label(tripBox, "lblInjector", "Injector Size (cc/min)");
    txtInjector = field(tripBox, "txtInjector", 3);
    chcUSgallon = dialog::checkBox(tripBox, "chcUSgallon", "US gallon");
    auto *gt = new QGridLayout(tripBox);
    gt->addWidget(lblCylinder, 0, 0);
    gt->addWidget(cmbCylinders, 0, 1, Qt::AlignLeft);
    gt->addWidget(lblInjector, 1, 0);
    gt->addWidget(txtInjector, 1, 1, Qt::AlignLeft);
    gt->addWidget(chcUSgallon, 2, 0, 1, 2);
    gt->setColumnStretch(1, 1);

    languageFileBox = dialog::frame(this, "Frame6");
    lblLangFile = dialog::label(languageFileBox, "lblLangFile");
    lblLangFile->setMinimumWidth(160);
    lblLangFile->setFrameShape(QFrame::StyledPanel);
    lblLangFile->setFrameShadow(QFrame::Sunken);
    btnBrowse = new QPushButton(QStringLiteral("Browse"), languageFileBox);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setAutoDefault(false); // as Save and Cancel, it does not answer Enter
    auto *g6 = new QHBoxLayout(languageFileBox);
    g6->addWidget(lblLangFile, 1);
    g6->addWidget(btnBrowse);

    // The index in these lists is the value that is loaded and saved, not the text, so reordering
    // the items would change what a field value means.
    cmbSpeed = dialog::list(this, "cmbSpeed", {QStringLiteral("KPH"), QStringLiteral("MPH")});
    cmbTemp = dialog::list(this, "cmbTemp", {QStringLiteral("Celsius"), QStringLiteral("Fahrenheit")});
    cmbGaugeDesign = dialog::list(this, "cmbGaugeDesign", {QStringLiteral("Classic"), QStringLiteral("Modern")});
    speedUnitBox = framed(this, "Frame2", cmbSpeed);
    temperatureUnitBox = framed(this, "Frame3", cmbTemp);
    gaugeDesignBox = framed(this, "Frame5", cmbGaugeDesign);

    // The arrows are the only way to change the correction: the number box is locked.
    updTimeCorr = new QSpinBox(this);
    updTimeCorr->setObjectName(QStringLiteral("updTimeCorr"));
    updTimeCorr->setRange(preferences::kTimeCorrMin, preferences::kTimeCorrMax);
    updTimeCorr->setSingleStep(1);
    updTimeCorr->setAlignment(Qt::AlignRight);
    // The spin box owns its inner text box and gives no public access to it, so it is looked up as
    // a child.
    txtTimeCorr = updTimeCorr->findChild<QLineEdit *>();
    txtTimeCorr->setObjectName(QStringLiteral("txtTimeCorr"));
    // Locking only the inner box leaves the arrows working; making the spin box itself read-only
    // would stop them too.
    txtTimeCorr->setReadOnly(true);
    timingBox = framed(this, "Frame4", updTimeCorr);

    auto *left = new QVBoxLayout;
    left->addWidget(tyreBox);
    left->addWidget(tripBox);
    left->addWidget(languageFileBox);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(speedUnitBox);
    right->addWidget(temperatureUnitBox);
    right->addWidget(gaugeDesignBox);
    right->addWidget(timingBox);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right);
    QVBoxLayout *layout = fixedSizeLayout();
    layout->addLayout(columns);
    layout->addLayout(saveCancelRow(ButtonRow::BothRight));

    // Tab goes down the left column, then down the right one, and ends at the buttons.
    chainTabOrder({oemWidthBox, oemAspectBox, oemRimBox, currentWidthBox, currentAspectBox, currentRimBox, cmbCylinders,
                   txtInjector, chcUSgallon, btnBrowse, cmbSpeed, cmbTemp, cmbGaugeDesign, updTimeCorr, btnSave,
                   btnCancel});

    connect(btnBrowse, &QPushButton::clicked, this, &PreferencesDialog::browse);
}

void PreferencesDialog::loadSettings()
{
    // The items must be in before an index is set, or the stored choice would be lost. Index 1
    // means six cylinders, not one.
    cmbCylinders->addItems({QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8")});
    // The form's design, for every stored value that cannot be shown.
    const preferences::Fields f = preferences::load(preferences::Fields{});
    cmbCylinders->setCurrentIndex(f.cylinders);
    txtInjector->setText(f.injector);
    chcUSgallon->setChecked(f.usGallon);
    cmbSpeed->setCurrentIndex(f.speed);
    cmbTemp->setCurrentIndex(f.temperature);
    cmbGaugeDesign->setCurrentIndex(f.gaugeDesign);
    oemWidthBox->setText(f.oemWidth);
    oemAspectBox->setText(f.oemAspect);
    oemRimBox->setText(f.oemRim);
    currentWidthBox->setText(f.currentWidth);
    currentAspectBox->setText(f.currentAspect);
    currentRimBox->setText(f.currentRim);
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
    tyreBox->setTitle(langText(texts::PrefFrameTyre));
    timingBox->setTitle(langText(texts::PrefFrameTiming));
    gaugeDesignBox->setTitle(langText(texts::PrefFrameGaugeDesign));
    speedUnitBox->setTitle(langText(texts::PrefFrameSpeedUnit));
    temperatureUnitBox->setTitle(langText(texts::PrefFrameTempUnit));
    tripBox->setTitle(langText(texts::PrefFrameTrip));
    languageFileBox->setTitle(langText(texts::PrefFrameLangFile));
    oemSizeLabel->setText(langText(texts::PrefOemSize));
    currentSizeLabel->setText(langText(texts::PrefCurrentSize));
    lblCylinder->setText(langText(texts::PrefCylinders));
    lblInjector->setText(langText(texts::PrefInjector));
    chcUSgallon->setText(langText(texts::PrefUsGallon));
    btnSave->setText(langText(texts::CommsSave));
    btnCancel->setText(langText(texts::CommsCancel));
    btnBrowse->setText(langText(texts::DataLogBrowse));
}

// The counterpart of loadSettings: a field added to one must be added to the other, or saving
// would put the default of preferences::Fields in its place. Texts are passed on as typed,
// unchecked.
preferences::Fields PreferencesDialog::fields() const
{
    preferences::Fields f;
    f.speed = cmbSpeed->currentIndex();
    f.temperature = cmbTemp->currentIndex();
    f.gaugeDesign = cmbGaugeDesign->currentIndex();
    f.timeCorr = updTimeCorr->value();
    f.oemWidth = oemWidthBox->text();
    f.oemAspect = oemAspectBox->text();
    f.oemRim = oemRimBox->text();
    f.currentWidth = currentWidthBox->text();
    f.currentAspect = currentAspectBox->text();
    f.currentRim = currentRimBox->text();
    f.cylinders = cmbCylinders->currentIndex();
    f.injector = txtInjector->text();
    f.usGallon = chcUSgallon->isChecked();
    f.langFile = langFile_;
    return f;
}

// Shared by browse and save. The refusal is put in before a full stop, so it must come without
// one.
QString PreferencesDialog::langFileRefused(const QString &refusal)
{
    return QStringLiteral("This language file cannot be loaded:\n") + refusal +
           QStringLiteral(".\nThe language file in use stays; choose a language file that loads with Browse.");
}

void PreferencesDialog::browse()
{
    QString folder = preferences::folderPart(langFile_);
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath(); // where English.lang comes with the program
    // Holding a copy keeps the question alive during the call.
    std::shared_ptr<LangFileQuestion> question = fileQuestion();
    if (!question)
        question = std::make_shared<DialogQuestion>();
    // The dialog can be gone by the time the answer comes; self is then null and must be tested
    // before any member is used.
    QPointer<PreferencesDialog> self(this);
    const QString chosen = question->askLangFile(this, folder);
    if (!self || chosen.isEmpty())
        return;
    // Told now, while the user is choosing: the file in use stays.
    if (const QString refusal = preferences::langFileRefusal(chosen); !refusal.isEmpty()) {
        warn(langFileRefused(refusal));
        return;
    }
    // Only the edited copy changes; the setting is stored on Save, and Cancel leaves the old file.
    langFile_ = chosen;
    showLangFile();
}

// Finds the box to send the user to after the tyres were refused. The result is never null, as the
// last line always names one of the width boxes.
QLineEdit *PreferencesDialog::firstBadTyreBox() const
{
    const std::pair<QLineEdit *, int> boxes[] = {{oemWidthBox, 3}, {oemAspectBox, 2}, {oemRimBox, 2},
                                                 {currentWidthBox, 3}, {currentAspectBox, 2}, {currentRimBox, 2}};
    // Boxes are tried in reading order, so with several wrong entries the first gets the focus.
    // Widths are tested by one rule, aspect and rim by another: if just the current rim is blank,
    // the loop runs to the sixth box and returns it.
    for (const auto &[box, digits] : boxes)
        if (!(digits == 3 ? tyre::isWidth(box->text()) : tyre::isTwoDigits(box->text())))
            return box;
    // Every size reads, but one tyre has no circumference.
    const auto oem = tyre::parse(oemWidthBox->text(), oemAspectBox->text(), oemRimBox->text());
    // If the OEM tyre parses and has a circumference, the current one must be at fault. The test
    // of oem comes first because an empty result must not be read.
    return oem && tyre::circumference(*oem) > 0 ? currentWidthBox : oemWidthBox;
}

void PreferencesDialog::save()
{
    switch (preferences::save(fields())) {
    case preferences::Outcome::BadTyre:
        warn(langText(texts::PrefInvalidTyre) +
             QStringLiteral(". Type each width as three digits and each aspect ratio and rim size as two "
                            "digits, for example 205 / 55 R 16."));
        field_focus::returnTo(firstBadTyreBox());
        return;
    case preferences::Outcome::BadInjector:
        warn(langText(texts::PrefInvalidInjector) +
             QStringLiteral(". Type the injector size as three digits from 001 to 999, for example 250."));
        field_focus::returnTo(txtInjector);
        return;
    case preferences::Outcome::BadLangFile:
        // The outcome carries no reason, so the file is examined again to get the wording.
        warn(langFileRefused(preferences::langFileRefusal(langFile_)));
        // The path cannot be typed, so the button is the place to correct it.
        field_focus::returnTo(btnBrowse);
        return;
    // Closing would lose the edits without a word.
    case preferences::Outcome::NotWritten: warn(langText(texts::SettingsNotSaved)); return;
    case preferences::Outcome::Saved: break;
    }
    // Reached only through Saved; the other outcomes have returned with the dialog still open and
    // the edits in place.
    applyAndClose(main_);
}
