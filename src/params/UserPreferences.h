#pragma once
#include <QObject>
#include <cstdint>

// The preferences other parts read: the units shown, the gauge design, the port search, the
// corrections, and whether the engine is a diesel (the identification sets that one). The
// main window owns them, loads them from the store and hands them to the parts that read
// them; changed() says that a value really changed.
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

    void setDiesel(bool value) { update(diesel_, value); }
    void setMph(bool value) { update(mph_, value); }
    void setFahrenheit(bool value) { update(fahrenheit_, value); }
    void setModernGauges(bool value) { update(modernGauges_, value); }
    void setObd2Model(bool value) { update(obd2Model_, value); }
    void setPortSearch(bool value) { update(portSearch_, value); }
    void setSpeedCorrection(float value) { update(speedCorrection_, value); }
    void setTimingCorrection(std::int16_t value) { update(timingCorrection_, value); }

signals:
    void changed();

private:
    template <class T>
    static bool same(T a, T b)
    {
        return a == b || (a != a && b != b); // NaN stays NaN: no change
    }
    template <class T>
    void update(T &field, T value)
    {
        if (same(field, value))
            return;
        field = value;
        emit changed();
    }

    bool diesel_ = false;
    bool mph_ = false;
    bool fahrenheit_ = false;
    bool modernGauges_ = false;
    bool obd2Model_ = false;
    bool portSearch_ = false;
    float speedCorrection_ = 1.0f;
    std::int16_t timingCorrection_ = 0;
};
