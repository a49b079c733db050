#pragma once
#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dashboard settings dialog: the parameters of the two dashboard gauges and
// the RPM and speed alert limits. Each opening reads them afresh; Save checks the
// limits, stores everything and puts the selection in force.
class frmDashSetup : public QWidget {
    Q_OBJECT
public:
    explicit frmDashSetup(QWidget *owner = nullptr);

    void btnSave_Click();
    void btnCancel_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void Form_Load();
    void setCaptions();

    std::array<QGroupBox *, 2> Frame1{};
    std::array<QComboBox *, 2> cmbGauge{};
    QGroupBox *Frame2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtRPM = nullptr;
    QLineEdit *txtSpeed = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    bool placed_ = false;
};
