#pragma once
#include "units/HicasAirBagChains.h"
#include "units/UnitFunctions.h"
#include "units/DiscNumberView.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// The air-bag unit's discriminated number, rewritten from every number frame.
class AirBagDiscNumberWindow : public QWidget, public DiscNumberView {
    Q_OBJECT
public:
    // `units` for tests; without it the main window's functions are used.
    explicit AirBagDiscNumberWindow(QWidget *owner = nullptr, UnitFunctions *units = nullptr);

    void displayDiscNumber(std::uint8_t number) override;
    QLabel *lblECUDiscNo() const { return lblECUDiscNo_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyLanguage();
    UnitFunctions *units() const;

    QLabel *lblECUDiscNo_ = nullptr;
    QPointer<UnitFunctions> units_;
    bool unloaded_ = false;
};
