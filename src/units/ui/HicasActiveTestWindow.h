#pragma once
#include "units/HicasAirBagChains.h"
#include "units/UnitFunctions.h"
#include "units/SimulatedDriveView.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

// The HICAS unit's simulated drive, from the idle link or while the HICAS
// display stream runs.
class HicasActiveTestWindow : public QWidget, public SimulatedDriveView {
    Q_OBJECT
public:
    // `units` for tests; without it the main window's functions are used.
    explicit HicasActiveTestWindow(QWidget *owner = nullptr, UnitFunctions *units = nullptr);

    void enableSimulatedDrive() override;
    QPushButton *btnSimulatedDrive() const { return btnSimulatedDrive_; }
    void startSimulatedDrive();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyLanguage();
    UnitFunctions *units() const;

    QPushButton *btnSimulatedDrive_ = nullptr;
    QPointer<UnitFunctions> units_;
    bool unloaded_ = false;
};
