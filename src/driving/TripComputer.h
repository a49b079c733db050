#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace driving {

// The trip computer's arithmetic: distance and fuel integrated over the real time
// between two stream samples, and the figures shown from them. Fuel is computed
// from injector time, engine speed, injector flow and cylinder count.
class TripComputer {
public:
    // What one sample shows. A figure without a value keeps what its label showed.
    struct Figures {
        QString distance;
        QString fuel;
        std::optional<QString> tripEconomy;
        std::optional<QString> currentEconomy;
        std::optional<float> bar;
    };

    // Section Trip: injector flow, gallon kind, cylinders and the stored totals.
    // Each key is read on its own, so one bad value loses none of the others.
    void load();
    // Stores the totals to 6 decimals; false when the store could not be written.
    bool saveTotals() const;

    // The interval of the first sample starts here.
    void start(std::uint32_t tickNow);
    // One sample from engine speed (rpm), road speed (km/h) and injector time (ms).
    void sample(double rpm, double speed, double injTime, std::uint32_t tickNow);
    Figures figures(bool mph) const;
    void reset();

    double totalDistance = 0; // km
    double totalFuel = 0;     // litres
    double distanceStep = 0;
    double fuelStep = 0;
    double currentEconomy = 0; // L/100 km
    double tripEconomy = 0;
    double avgSpeed = 0, avgRPM = 0, avgInjTime = 0;
    double lastDt = 0; // ms, of the last sample
    int injectorSize = 0;
    int cylinderCount = 0;
    bool usGallonUnits = false;

private:
    std::uint32_t lastTick_ = 0;
    double prevSpeed_ = 0, prevRPM_ = 0, prevInjTime_ = 0;
    bool firstSample_ = true;
};

// "0.0" / "0.00" in the user's locale, rounded half to even first.
QString fixedText(double value, int decimals);

} // namespace driving
