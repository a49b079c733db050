#pragma once
#include "units/ui/UnitCodesWindow.h"

class QPushButton;

// The air-bag unit's current fault codes; Clear erases them in the unit and
// reads them again.
class AirBagCodesWindow : public UnitCodesWindow {
    Q_OBJECT
public:
    explicit AirBagCodesWindow(QWidget *owner = nullptr, UnitFunctions *units = nullptr);

    QPushButton *btnReset() const { return btnReset_; }
    void reset();

protected:
    units::CodeListing list(const units::DiagBuffer &diagCodes) const override
    {
        return units::listAirBagCodes(diagCodes);
    }
    void beforeListing() override;
    void reconnect(UnitFunctions &units) override { units.reconnectAirbag(); }

private:
    void applyLanguage();

    QPushButton *btnReset_ = nullptr;
};
