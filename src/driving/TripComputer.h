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
        // False while no interval since the data began (again) gave a current economy: its
        // label and the bar show nothing rather than an old figure.
        bool currentKnown = true;
    };

    // Section Trip: injector flow, gallon kind, cylinders and the stored totals.
    // Each key is read on its own, so one bad value loses none of the others.
    // A total reads with "." or "," as its decimal point, whatever the locale.
    void load();
    // A stored total that could not be read: both totals count from 0 here, and
    // both stored texts are kept (never overwritten) until the user resets the trip.
    bool totalsUnreadable() const { return !distanceReadable_ || !fuelReadable_; }
    // Stores the totals to 6 decimals (neither while the stored ones are kept);
    // false when the store could not be written.
    bool saveTotals() const;

    // The interval of the first sample starts here.
    void start(std::uint32_t tickNow);
    // One sample from engine speed (rpm), road speed (km/h) and injector time (ms). A value
    // not read yet (NaN) makes no sample: the interval up to the next counts as a gap.
    // An interval longer than a few block periods (a stalled stream) adds nothing:
    // the values before it are stale, so the averaging starts again after it.
    void sample(double rpm, double speed, double injTime, std::uint32_t tickNow);
    // No data comes: the time up to now counts nothing, the averaging starts again with the
    // next sample, and no current economy is known until an interval after it gives one.
    void pause(std::uint32_t tickNow);
    bool currentKnown() const { return currentKnown_; }
    // The longest interval integrated now, ms.
    double gapLimit() const;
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
    double blockPeriod = 0; // ms, the usual interval between blocks (0: not known yet)
    int injectorSize = 0;
    int cylinderCount = 0;
    bool usGallonUnits = false;

private:
    std::uint32_t lastTick_ = 0;
    double prevSpeed_ = 0, prevRPM_ = 0, prevInjTime_ = 0;
    bool firstSample_ = true;
    bool standing_ = false; // the last interval covered no distance
    bool currentKnown_ = false;
    bool distanceReadable_ = true;
    bool fuelReadable_ = true;
};

// An interval this long is always integrated, and a stall is this long at least.
inline constexpr double kMinGapLimitMs = 2000;
// A stall is an interval longer than this many usual block periods.
inline constexpr double kGapBlockPeriods = 4;

// "0.0" / "0.00" in the user's locale, rounded half to even first.
QString fixedText(double value, int decimals);

} // namespace driving
