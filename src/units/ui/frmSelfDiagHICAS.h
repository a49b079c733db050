#pragma once
#include "units/ui/UnitCodesWindow.h"

// The HICAS unit's fault codes, listed from every code frame of its stream.
class frmSelfDiagHICAS : public UnitCodesWindow {
    Q_OBJECT
public:
    explicit frmSelfDiagHICAS(QWidget *owner = nullptr, UnitFunctions *units = nullptr);
    static QWidget *create(QWidget *owner) { return new frmSelfDiagHICAS(owner); }

protected:
    units::CodeListing list(const units::DiagBuffer &diagCodes) const override
    {
        return units::listHicasCodes(diagCodes);
    }
    void reconnect(UnitFunctions &units) override { units.reconnectHICAS(); }

private:
    void applyLanguage();
};
