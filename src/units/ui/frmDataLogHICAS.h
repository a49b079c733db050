#pragma once
#include "logs/ui/DataLogWindow.h"
#include "units/UnitFunctions.h"

#include <QPointer>

// HICAS data logging: every decoded HICAS frame handed to saveLogData between
// START and STOP becomes one record of the HICAS log. Fed by the logging-only
// stream when opened from the main window, by the display stream when opened
// from a HICAS display window.
class frmDataLogHICAS : public DataLogWindow {
    Q_OBJECT
public:
    // `units` for tests; without it the main window's functions are used.
    explicit frmDataLogHICAS(QWidget *owner = nullptr, UnitFunctions *units = nullptr);
    ~frmDataLogHICAS() override;
    static QWidget *create(QWidget *owner) { return new frmDataLogHICAS(owner); }

    QLabel *lblInfo() const { return lblInfo_; }

protected:
    // The fixed columns, with the speed unit of START.
    QStringList columnsAtStart() override;
    QStringList recordFields() override;
    void leaveStream() override;

private:
    void Form_Load();
    void applyLanguage();
    UnitFunctions *units() const;

    QLabel *lblInfo_ = nullptr;
    QPointer<UnitFunctions> units_;
    bool ownUnits_ = false;
};
