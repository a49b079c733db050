#pragma once
#include "settings/ui/SettingsDialog.h"
#include "params/GaugeSelections.h"
#include "params/UserPreferences.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The dashboard settings dialog: the parameters of the two dashboard gauges and
// the RPM and speed alert limits. Each opening reads them afresh; Save checks the
// limits, stores everything and puts the selection in force.
class DashboardSettingsDialog : public SettingsDialog {
    Q_OBJECT
public:
    // The parameters are those of the engine `prefs` name.
    DashboardSettingsDialog(QWidget *owner, const UserPreferences &prefs, GaugeSelections &selections);

    void save() override;

private:
    void build();
    void loadSettings();
    void setCaptions();

    std::array<QGroupBox *, 2> gaugeBoxes{};
    std::array<QComboBox *, 2> cmbGauge{};
    QGroupBox *alertsBox = nullptr;
    QLabel *rpmLimitLabel = nullptr;
    QLabel *speedLimitLabel = nullptr;
    QLineEdit *txtRPM = nullptr;
    QLineEdit *txtSpeed = nullptr;
    const UserPreferences &prefs_;
    GaugeSelections &selections_;
};
