#pragma once
#include "logs/LogData.h"
#include "logs/LogTable.h"

#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

// The arithmetic of the log analyser: graph widths, zoom, the scroll range, the
// cursor from a mouse position, trace values and colours, and the layout units.
// Lengths are in twips.
namespace analyser {

inline constexpr int kCells = 24;
// The scroll bar's range stays at or below this.
inline constexpr int kScrollLimit = 32765;

struct ScrollRange {
    int max = 0;
    int step = 1;
    int largeChange = 10;
};
// The part of the graph beyond its container, in bar units of `step` twips, rounded up: the
// bar's end reaches the graph's end.
ScrollRange scrollRange(double graphWidth, double containerWidth);
// A zoomed-out graph: as wide as its container, or one twip per record.
double floorWidth(double containerWidth, std::int32_t recCount);
// About 5/4 and 3/4 of the width, in whole twips.
double zoomInWidth(double width);
double zoomOutWidth(double width);

// Palette entry k mod 15 (white is never used), as 0xBBGGRR.
std::int32_t traceColour(int column);
// A text column reads 1 for these states, 0 for anything else.
bool isOnText(QStringView text);
// The value drawn for a field; nullopt when a numeric column's field is no number.
std::optional<double> traceValue(const LogData &column, const logs::LogField &field);
std::optional<double> traceValue(const LogData &column, QStringView field);

// The values a column draws, one per record: a text column 1 for the on-states and 0 for
// anything else; a numeric column its numbers, NaN (a gap) for a field that is none.
struct TraceValues {
    std::vector<float> values;
    std::int32_t badFields = 0; // numeric column fields that are no number
};
TraceValues traceValues(const logs::LogTable &table, int column, const LogData &data);

// Trace scales: records spread over the width; the column's range over 95 % of the height.
// One record has no spread; it is given the whole width so that it draws as a flat line.
float xScaleFor(double width, std::int32_t firstRec, std::int32_t recCount);
float yScaleFor(double height, const LogData &column);
// y of a value: Min 3 % above the bottom, Max 2 % below the top.
float traceY(double height, const LogData &column, float yScale, double value);

// The record under a mouse position, rounded half to even and kept within the log.
std::int32_t cursorFromX(double x, float xScale, std::int32_t firstRec, std::int32_t recCount);

struct LayoutUnits {
    int colUnit = 0;
    int rowUnit = 0;
    int fontBase = 0;
};
// From the outer window size; nullopt for sizes that give no layout (fewer than 13 twips
// high, or a font base beyond 16 bits).
std::optional<LayoutUnits> layoutUnits(double outerWidth, double outerHeight);

} // namespace analyser
