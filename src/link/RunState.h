#pragma once
#include <QObject>

// What the program is doing now, where more than one part must know it: whether a unit
// has been identified on the port (the port search starts again at that port), whether the
// HICAS display's stream also feeds the logging window, and whether the HICAS simulated
// drive was started from the display (its end leads back to the display's stream). The main
// window owns it, clears it at start-up and when the line is lost, and hands it to the parts
// that need it, which read it when they decide.
class RunState : public QObject {
    Q_OBJECT
public:
    explicit RunState(QObject *parent = nullptr) : QObject(parent) {}

    bool unitConnected() const { return unitConnected_; }
    void setUnitConnected(bool connected);
    bool hicasLogging() const { return hicasLogging_; }
    void setHicasLogging(bool logging);
    bool hicasTestFromDisplay() const { return hicasTestFromDisplay_; }
    void setHicasTestFromDisplay(bool fromDisplay);
    // As at program start: no unit, no logging, no test.
    void clear();

private:
    bool unitConnected_ = false;
    bool hicasLogging_ = false;
    bool hicasTestFromDisplay_ = false;
};
