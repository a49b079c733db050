#pragma once
#include "units/ui/UnitCodesWindow.h"

#include <QTimer>

class QPushButton;

// The air-bag unit's current fault codes; Clear erases them in the unit and,
// a second later, reads them again.
class AirBagCodesWindow : public UnitCodesWindow {
    Q_OBJECT
public:
    explicit AirBagCodesWindow(QWidget *owner = nullptr, UnitFunctions *units = nullptr);

    QPushButton *btnReset() const { return btnReset_; }
    void reset();
    // Between Clear and the reading of the codes that follows it.
    bool clearing() const { return clearWait_.isActive(); }
    // The clearing chain's second, after which the codes are read again.
    static constexpr int kClearWaitMs = 1000;

protected:
    void closeEvent(QCloseEvent *event) override;
    units::CodeListing list(const units::DiagBuffer &diagCodes) const override
    {
        return units::listAirBagCodes(diagCodes);
    }
    void beforeListing() override;
    void reconnect(UnitFunctions &units) override { units.reconnectAirbag(); }

private:
    void applyLanguage();
    void readAfterClear();

    QPushButton *btnReset_ = nullptr;
    QTimer clearWait_;
};
