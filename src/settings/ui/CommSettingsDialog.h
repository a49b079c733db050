#pragma once
#include "link/CommSettings.h"
#include "settings/ui/SettingsDialog.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class MainCommands;
class MainView;
class UnitIdScanWindow;

// The communication settings dialog: the ECU port and speed, the unit ids, the
// memory-read command, four switches and the wide-band controller's port. Each
// opening reads the store afresh; Save checks, writes and applies them.
class CommSettingsDialog : public SettingsDialog {
    Q_OBJECT
public:
    // `main` and `view` are the main window's: the ports of its wide-band control, the scan
    // of unit ids on its link, and the settings read again after a Save.
    CommSettingsDialog(QWidget *owner, MainCommands *main, MainView *view);
    ~CommSettingsDialog() override;

    void save() override;
    void findUnitIds();

    // The scanner this dialog started, while it is open.
    UnitIdScanWindow *finder() const;
    // Find ECU was pressed while Connect owns the link: the scan starts once Connect has ended.
    bool waitingForConnect() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void loadSettings();
    void fillPortList();
    void setCaptions();
    void automaticPortToggled();
    void chooseTechEdge();
    void chooseInnovate();
    void waitForConnect();
    // The control a refused Save names.
    QWidget *fieldOf(comms::Field field) const;

    QGroupBox *connectionBox = nullptr;
    QGroupBox *wideBandBox = nullptr;
    QGroupBox *ecmBox = nullptr;
    QGroupBox *hicasBox = nullptr;
    QGroupBox *airBagBox = nullptr;
    QLabel *comPortLabel = nullptr;
    QLabel *portSpeedLabel = nullptr;
    QLabel *readCommandLabel = nullptr;
    QLabel *readCommandHexLabel = nullptr;
    QLabel *ecuIdLabel = nullptr;
    QLabel *airBagEcuIdLabel = nullptr;
    QLabel *manufacturerLabel = nullptr;
    QLabel *hicasEcuIdLabel = nullptr;
    QLabel *lblComPort2 = nullptr;
    QLineEdit *txtComPort = nullptr;
    QLineEdit *txtSpeed = nullptr;
    QLineEdit *txtECUid = nullptr;
    QLineEdit *txtRomComm = nullptr;
    QLineEdit *txtComPort2 = nullptr;
    QLineEdit *txtECUidHICAS = nullptr;
    QLineEdit *txtECUidAirBag = nullptr;
    QCheckBox *chkComAuto = nullptr;
    QCheckBox *chkDebug = nullptr;
    QCheckBox *chkOBDIImodel = nullptr;
    QCheckBox *chkAutoConnect = nullptr;
    QRadioButton *optTechEdge = nullptr;
    QRadioButton *optInnovate = nullptr;
    QComboBox *PortList = nullptr;
    QPushButton *btnECUfind = nullptr;

    MainCommands *main_;
    MainView *view_;
    QPointer<UnitIdScanWindow> finder_;
    bool waitingForConnect_ = false;
};
