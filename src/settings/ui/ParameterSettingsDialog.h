#pragma once
#include "settings/ui/SettingsDialog.h"
#include "params/UserPreferences.h"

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
    // The parameters are those of the engine `prefs` name.
    explicit ParameterSettingsDialog(QWidget *owner = nullptr, const UserPreferences &prefs = UserPreferences::defaults());

    void save() override;

private:
    void build();
    void loadSettings();
    void setCaptions();
    void parameterChosen();

    QGroupBox *parameterBox = nullptr;
    QGroupBox *rangeBox = nullptr;
    QGroupBox *classicGaugeBox = nullptr;
    QComboBox *cmbParams = nullptr;
    QLabel *minLabel = nullptr;
    QLabel *warnLabel = nullptr;
    QLabel *maxLabel = nullptr;
    QLabel *decimalsLabel = nullptr;
    QLabel *tickerLabel = nullptr;
    QLabel *subTickerLabel = nullptr;
    QLineEdit *txtMin = nullptr;
    QLineEdit *txtWarn = nullptr;
    QLineEdit *txtMax = nullptr;
    QLineEdit *txtDecPoint = nullptr;
    QLineEdit *txtTicker = nullptr;
    QLineEdit *txtSubTicker = nullptr;
    QCheckBox *chbAlert = nullptr;
    const UserPreferences &prefs_;
};
