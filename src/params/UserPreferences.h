#pragma once
#include <QObject>
#include <cstdint>

// The preferences other parts read: the units shown, the gauge design, the port search, the
// corrections, and whether the engine is a diesel (the identification sets that one). The
// main window owns them, loads them from the store and hands them to the parts that read
// them. Nothing listens for a change: each reader reads the value when it needs it.
class UserPreferences : public QObject {
    Q_OBJECT
public:
    explicit UserPreferences(QObject *parent = nullptr) : QObject(parent) {}

    // The values before any are loaded: for a part opened without the main window.
    static const UserPreferences &defaults();

    bool diesel() const { return diesel_; }
    bool mph() const { return mph_; }
    bool fahrenheit() const { return fahrenheit_; }
    bool modernGauges() const { return modernGauges_; }
    bool obd2Model() const { return obd2Model_; }
    bool portSearch() const { return portSearch_; }
    float speedCorrection() const { return speedCorrection_; }
    std::int16_t timingCorrection() const { return timingCorrection_; }

    void setDiesel(bool value) { diesel_ = value; }
    void setMph(bool value) { mph_ = value; }
    void setFahrenheit(bool value) { fahrenheit_ = value; }
    void setModernGauges(bool value) { modernGauges_ = value; }
    void setObd2Model(bool value) { obd2Model_ = value; }
    void setPortSearch(bool value) { portSearch_ = value; }
    void setSpeedCorrection(float value) { speedCorrection_ = value; }
    void setTimingCorrection(std::int16_t value) { timingCorrection_ = value; }

private:
    bool diesel_ = false;
    bool mph_ = false;
    bool fahrenheit_ = false;
    bool modernGauges_ = false;
    bool obd2Model_ = false;
    bool portSearch_ = false;
    float speedCorrection_ = 1.0f;
    std::int16_t timingCorrection_ = 0;
};
