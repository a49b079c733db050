#pragma once
#include "settings/ui/SettingsDialog.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmECUfind;

// The communication settings dialog: the ECU port and speed, the unit ids, the
// memory-read command, four switches and the wide-band controller's port. Each
// opening reads the store afresh; Save checks, writes and applies them.
class Form3 : public SettingsDialog {
    Q_OBJECT
public:
    explicit Form3(QWidget *owner = nullptr);
    ~Form3() override;

    void btnSave_Click() override;
    void btnECUfind_Click();

    // The scanner this dialog started, while it is open.
    frmECUfind *finder() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void Form_Load();
    void fillPortList();
    void setCaptions();
    void chkComAuto_Click();
    void optTechEdge_Click();
    void optInnovate_Click();

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QGroupBox *Frame5 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label9 = nullptr;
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

    QPointer<frmECUfind> finder_;
    int scansRunning_ = 0;
    bool deleteWhenScanEnds_ = false;
    bool closed_ = false;
};
