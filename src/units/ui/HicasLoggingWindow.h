#pragma once
#include "logs/ui/DataLogWindow.h"
#include "units/UnitFunctions.h"

#include <QPointer>

// HICAS data logging: every decoded HICAS frame handed to saveLogData between
// START and STOP becomes one record of the HICAS log. Fed by the logging-only
// stream when opened from the main window, by the display stream when opened
// from a HICAS display window.
class HicasLoggingWindow : public DataLogWindow {
    Q_OBJECT
public:
    // `units` for tests; without it the main window's functions are used.
    explicit HicasLoggingWindow(QWidget *owner = nullptr, UnitFunctions *units = nullptr);
    ~HicasLoggingWindow() override;

    QLabel *lblInfo() const { return lblInfo_; }

protected:
    // The fixed columns, with the speed unit of START.
    QStringList columnsAtStart() override;
    QStringList recordFields() override;
    void leaveStream() override;

private:
    void loadSettings();
    void applyLanguage();
    UnitFunctions *units() const;

    QLabel *lblInfo_ = nullptr;
    QPointer<UnitFunctions> units_;
};
