#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

// The map tracer's 17 x 17 grid: index 0 the corner, 1 to 16 the RPM scale down the
// left, 17 to 32 the TP scale across the top, 33 to 288 the map row by row.
namespace mapgrid {

constexpr int kCells = 289;
constexpr int kFirstRpm = 1;
constexpr int kFirstTp = 17;
constexpr int kFirstMap = 33;

// Whether `cell` belongs to what reading phase `phase` fills: 0 the RPM scale, 1 the
// TP scale, 2 the map. A unit that sends more frames than a phase has cells must not
// write past them.
constexpr bool cellInPhase(int phase, int cell)
{
    switch (phase) {
    case 0: return cell >= kFirstRpm && cell < kFirstTp;
    case 1: return cell >= kFirstTp && cell < kFirstMap;
    case 2: return cell >= kFirstMap && cell < kCells;
    default: return false;
    }
}

// The cell of map row r and column t, both 1 to 16.
constexpr int mapCell(int row, int column) { return 32 + 16 * (row - 1) + column; }

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb &) const = default;
};
// Red for 0, blue for 255, graded between.
constexpr Rgb cellColour(std::uint8_t b) { return {255 - b, 0, b}; }
constexpr Rgb kCurrentColour{128, 255, 128};
constexpr Rgb kVisitedColour{255, 255, 0};

// Index of the first header 0xFF, `count` whose frame the next header, whole in the block
// a frame on, proves; none when the block proves no frame.
std::optional<qsizetype> findFrame(const QByteArray &block, std::uint8_t count);

// Engine speed from the two RPM bytes: 12.5 per step, halves to even. A high byte of
// 0x80 or more is no speed the ECU reports.
std::optional<int> engineSpeed(std::uint8_t high, std::uint8_t low);

// Row 1 to 16: the first scale entry at or above the speed, else the last.
int rowFor(const std::array<int, 16> &rpmScale, int speed);
// Cell 17 to 32: the first TP scale entry at or above the throttle, else the last.
int columnCellFor(const std::array<int, 16> &tpScale, int throttle);
// The map cell the engine is in.
inline int traceCell(const std::array<int, 16> &rpmScale, const std::array<int, 16> &tpScale, int speed, int throttle)
{
    return 16 * rowFor(rpmScale, speed) + columnCellFor(tpScale, throttle);
}

} // namespace mapgrid
