#pragma once
#include "settings/ui/SettingsDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The parameter settings dialog: the gauge range, decimal places, scale
// divisions and visual alert of one catalogue entry at a time, stored for the
// variant in force and put into the catalogue at once.
class ParameterSettingsDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit ParameterSettingsDialog(QWidget *owner = nullptr);

    void save() override;

private:
    void build();
    void loadSettings();
    void setCaptions();
    void parameterChosen();

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QComboBox *cmbParams = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *txtMin = nullptr;
    QLineEdit *txtWarn = nullptr;
    QLineEdit *txtMax = nullptr;
    QLineEdit *txtDecPoint = nullptr;
    QLineEdit *txtTicker = nullptr;
    QLineEdit *txtSubTicker = nullptr;
    QCheckBox *chbAlert = nullptr;
};
