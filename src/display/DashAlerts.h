#pragma once
#include <cstdint>
#include <optional>

// What the two dashboards share beyond their look: the alert limits, one frame of an
// alert area, and the split of the window into two gauges over two alert areas.
namespace dash {

// Colours 0xBBGGRR.
constexpr std::int32_t kOrange = 0x0080FF;
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kBlue = 0xFF0000;
constexpr std::int32_t kBlack = 0x000000;

// The values start-up writes for missing keys.
constexpr std::int16_t kDefaultRpmLimit = 6000;
constexpr std::int16_t kDefaultSpeedLimit = 110;

struct Limits {
    std::int16_t rpm = kDefaultRpmLimit;
    std::int16_t speed = kDefaultSpeedLimit; // in the unit the speed is decoded in
};

// Dashboard/RPM and Dashboard/Speed; a value that is no 16-bit whole number takes its default,
// so a damaged store still opens the window with working alerts.
Limits readLimits();

enum class Alert { Rpm, Speed };

// One frame of one alert area.
struct AlertStep {
    bool beep = false;
    // The area's new fill colour; none while it already shows the right one, so a quiet
    // dashboard never repaints its areas.
    std::optional<std::int32_t> fill;
};

// Above the limit (equal is not above) the RPM area alternates orange and `quiet`, starting with
// orange, and the speed area red and blue, starting with red; each such frame beeps once.
// At or below the limit the area goes back to `quiet`.
AlertStep alertStep(Alert which, float value, std::int16_t limit, std::int32_t fill, std::int32_t quiet);

// The window in twips: two gauge columns over two alert areas in the lower third.
// 32-bit sums: a large screen in twips overflows 16 bits.
struct Layout {
    std::int32_t colW = 0;
    std::int32_t gaugeH = 0;
    std::int32_t alertH = 0;

    static Layout of(std::int32_t W, std::int32_t H);
    // Top-left corner of alert caption i, lw by lh twips, centred in its area.
    std::int32_t captionLeft(int i, std::int32_t lw) const { return i * colW + (colW / 2 - lw / 2); }
    std::int32_t captionTop(std::int32_t lh) const { return gaugeH + (gaugeH / 4 - lh / 2); }
    // Caption font in points, from the column width.
    double captionPoints() const { return 0.002 * colW; }
};

} // namespace dash
