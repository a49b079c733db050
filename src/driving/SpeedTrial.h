#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace driving {

// Times the speed trial's runs from the speeds the stream delivers, in the unit
// the speeds come in (km/h or mph): 0-60, 0-100, 50-100, 0 to a custom speed and
// a custom start to a custom stop speed. Each run is taken once.
class SpeedTrial {
public:
    enum Option { ZeroTo60, ZeroTo100, FiftyTo100, ZeroToCustom, CustomRange, OptionCount };
    // Tick readings: clock start, end of 0-60, end of 0-100, start and end of 50-100,
    // end of 0-custom, start and end of the custom range.
    enum Slot { ClockStart, End60, End100, Start50, End50to100, EndCustom, StartRange, EndRange, SlotCount };

    // Why a run ends without a time: one taken from a car already past its start speed, or
    // over a range that ends where it starts, would read a meaningless "0".
    enum class NoTime { None, AlreadyMoving, StopNotAboveStart };

    struct Finished {
        Option option;
        double seconds; // rounded to 2 decimals; 0 with a NoTime reason
        NoTime noTime = NoTime::None;
    };

    // One speed value; `ticked` are the chosen runs. Returns the runs that finished on it.
    std::vector<Finished> check(float speed, const std::array<bool, OptionCount> &ticked, std::uint32_t tickNow);
    // Every slot empty again.
    void clear()
    {
        trialTimes.fill(std::nullopt);
        firstSpeedSeen_ = false;
    }

    // One to three decimal digits and nothing else (not even a line end).
    static bool validSpeedText(const QString &text);
    // The result as shown: seconds to 2 decimals, no trailing zeros.
    static QString resultText(double seconds);

    float customSpeed = 0;
    float customStartSpeed = 0;
    float customStopSpeed = 0;
    std::array<std::optional<std::uint32_t>, SlotCount> trialTimes{};

private:
    // The first speed since the runs were armed shows whether the car was already moving.
    bool firstSpeedSeen_ = false;
};

} // namespace driving
