#pragma once
#include "settings/Preferences.h"
#include "settings/ui/SettingsDialog.h"

#include <memory>

class MainCommands;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The question for the language file; the program asks with the file dialog, tests answer it.
class LangFileQuestion {
public:
    virtual ~LangFileQuestion() = default;
    // The chosen full path, or empty when the user cancelled.
    virtual QString askLangFile(QWidget *parent, const QString &folder) = 0;
};

// The preferences dialog: units, gauge design, timing correction, tyre sizes for the
// speed correction, the trip computer's engine data and the language file. Each opening
// reads the store afresh; Save checks, writes and has the main window re-read them.
class PreferencesDialog : public SettingsDialog {
    Q_OBJECT
public:
    // `main` re-reads the settings after a Save.
    explicit PreferencesDialog(QWidget *owner = nullptr, MainCommands *main = nullptr);

    // Program-wide, so that a test can answer before the dialog exists; nullptr = the file dialog.
    static void setFileQuestion(std::shared_ptr<LangFileQuestion> question);

    void save() override;
    void browse();

    // The language file being edited (stored only by Save).
    QString langFile() const { return langFile_; }

private:
    void build();
    void loadSettings();
    void showLangFile();
    void setCaptions();
    preferences::Fields fields() const;
    // The tyre box a refused Save points at: the first that is not a size.
    QLineEdit *firstBadTyreBox() const;
    // The message for a language file that does not load, and what to do.
    static QString langFileRefused(const QString &refusal);

    MainCommands *main_;

    QGroupBox *tyreBox = nullptr;
    QGroupBox *speedUnitBox = nullptr;
    QGroupBox *temperatureUnitBox = nullptr;
    QGroupBox *timingBox = nullptr;
    QGroupBox *gaugeDesignBox = nullptr;
    QGroupBox *languageFileBox = nullptr;
    QGroupBox *tripBox = nullptr;
    QLabel *oemSizeLabel = nullptr;
    QLabel *currentSizeLabel = nullptr;
    QLabel *lblCylinder = nullptr;
    QLabel *lblInjector = nullptr;
    QLabel *lblLangFile = nullptr;
    QComboBox *cmbSpeed = nullptr;
    QComboBox *cmbTemp = nullptr;
    QComboBox *cmbGaugeDesign = nullptr;
    QComboBox *cmbCylinders = nullptr;
    QSpinBox *updTimeCorr = nullptr;
    QLineEdit *txtTimeCorr = nullptr;
    QLineEdit *oemWidthBox = nullptr;
    QLineEdit *oemAspectBox = nullptr;
    QLineEdit *oemRimBox = nullptr;
    QLineEdit *currentWidthBox = nullptr;
    QLineEdit *currentAspectBox = nullptr;
    QLineEdit *currentRimBox = nullptr;
    QLineEdit *txtInjector = nullptr;
    QCheckBox *chcUSgallon = nullptr;
    QPushButton *btnBrowse = nullptr;

    QString langFile_;
};
