#pragma once
#include "settings/ui/SettingsDialog.h"
#include "params/GaugeSelections.h"
#include "params/UserPreferences.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;

// The data display settings dialog: the parameter of each of the twelve gauges
// and the switch registers streamed with them. Each opening reads the support
// flags and the selection afresh; Save stores them and puts them in force.
class DisplaySettingsDialog : public SettingsDialog {
    Q_OBJECT
public:
    // The parameters are those of the engine `prefs` name.
    DisplaySettingsDialog(QWidget *owner, const UserPreferences &prefs, GaugeSelections &selections);

    void save() override;

private:
    void build();
    void loadSettings();
    void setCaptions();

    std::array<QGroupBox *, 12> gaugeBoxes{};
    std::array<QComboBox *, 12> cmbGauge{};
    QGroupBox *registersBox = nullptr;
    std::array<QCheckBox *, 4> chkReg{};
    const UserPreferences &prefs_;
    GaugeSelections &selections_;
};
