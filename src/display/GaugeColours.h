#pragma once
#include <QString>
#include <cstdint>

// Whole numbers the display windows read from the settings store. Start-up writes every
// missing key, but a hand-edited or damaged store can still hold a text that is not a
// number: such a value falls back to its built-in default, so a window always opens.
namespace display_settings {

// The whole number stored under section/key, or `fallback` when it is missing or not one.
std::int32_t wholeNumber(const QString &section, const QString &key, std::int32_t fallback);

} // namespace display_settings

// The eleven classic gauge colours of section Display, 0xBBGGRR (negative: a system colour).
struct GaugeColours {
    // The values start-up writes for missing keys.
    static constexpr std::int32_t kBack = 0;
    static constexpr std::int32_t kDigits = 16777215;
    static constexpr std::int32_t kMax = 65280;
    static constexpr std::int32_t kValue = 65280;
    static constexpr std::int32_t kName = 16776960;
    static constexpr std::int32_t kNeedle = 255;
    static constexpr std::int32_t kCircle = 16711680;
    static constexpr std::int32_t kTicker = 65280;
    static constexpr std::int32_t kSubTicker = 65280;
    static constexpr std::int32_t kWindow = -2147483633;   // button face
    static constexpr std::int32_t kRegister = -2147483630; // button text

    std::int32_t GaugeBack = kBack;
    std::int32_t GaugeDigits = kDigits;
    std::int32_t GaugeMax = kMax;
    std::int32_t GaugeValue = kValue;
    std::int32_t GaugeName = kName;
    std::int32_t GaugeNeedle = kNeedle;
    std::int32_t GaugeCircle = kCircle;
    std::int32_t GaugeTicker = kTicker;
    std::int32_t GaugeSubTicker = kSubTicker;
    std::int32_t GaugeWindow = kWindow;
    std::int32_t GaugeRegister = kRegister;

    // All eleven, in the order the windows have always read them; each falls back on its own.
    static GaugeColours read();
};
