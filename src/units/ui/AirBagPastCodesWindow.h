/*
 * Adapts the shared fault-code window to the air-bag unit's past codes by supplying the listing
 * and the reconnect for that unit.
 */
#pragma once
#include "units/ui/UnitCodesWindow.h"

class QLabel;

// The air-bag unit's past fault codes, which cannot be cleared.
class AirBagPastCodesWindow : public UnitCodesWindow {
    Q_OBJECT
public:
    explicit AirBagPastCodesWindow(QWidget *owner = nullptr, UnitFunctions *units = nullptr);

    QLabel *noteLabel() const { return noteLabel_; }

protected:
    // Past codes go through the same listing as the current ones.
    units::CodeListing list(const units::DiagBuffer &diagCodes) const override
    {
        return units::listAirBagCodes(diagCodes);
    }
    void reconnect(UnitFunctions &units) override { units.reconnectAirbag(); }

private:
    void applyLanguage();

    QLabel *noteLabel_ = nullptr;
};
