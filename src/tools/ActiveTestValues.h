#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// The fourteen engine active tests: the register each one drives and the
// entries of the value lists the user picks from.
namespace acttest {

// Test k drives the adjust registers entry k; these are their registers.
inline constexpr std::array<std::uint8_t, 14> kCodes = {0x80, 0x82, 0x84, 0x85, 0x81, 0x8F, 0x89,
                                                         0x88, 0x8C, 0x8B, 0x8D, 0x8E, 0x90, 0x95};
inline constexpr int kSelfLearn = 9;
inline constexpr int kGlowRelay = 12;

struct ListEntry {
    QString text;
    std::uint8_t value;
};

// Coolant temperature -10 to 150 degrees C, shown in degrees F when `fahr`; value C + 50.
std::vector<ListEntry> engineTempList(bool fahr);
// -15 to +15 degrees without 0; value as a signed byte.
std::vector<ListEntry> timingList();
// 0 to 100 percent; value percent x 2.55, half to even.
std::vector<ListEntry> valveList();
// 75 to 125; value itself.
std::vector<ListEntry> afBaseList();
// -15 to +15 in half degrees without 0; value half degrees as a signed byte.
std::vector<ListEntry> injTimingList();

// Cylinder Off: bit i for ticked box i.
std::uint8_t cylinderMask(const std::array<bool, 8> &ticked);

// Whether the connected ECU offers test k (the glow relay only on a diesel).
bool offered(int k, bool diesel);

} // namespace acttest
