#pragma once
#include "units/ui/UnitCodesWindow.h"

// The HICAS unit's fault codes, listed from every code frame of its stream.
class HicasCodesWindow : public UnitCodesWindow {
    Q_OBJECT
public:
    explicit HicasCodesWindow(QWidget *owner = nullptr, UnitFunctions *units = nullptr);

protected:
    units::CodeListing list(const units::DiagBuffer &diagCodes) const override
    {
        return units::listHicasCodes(diagCodes);
    }
    void reconnect(UnitFunctions &units) override { units.reconnectHICAS(); }

private:
    void applyLanguage();
};
