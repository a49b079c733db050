#pragma once
#include "lang/Texts.h"

#include <QString>
#include <array>
#include <optional>

class GaugeSelections;

// What the data display and dashboard selection dialogs load and save:
// sections Setup and Dashboard, and the selections and frame lengths in use.
namespace selection {

// Not from the language table: every language shows it in English.
inline constexpr const char *kSelectEveryGauge = "Please select parameter for every gauge";

enum class SaveResult {
    Saved,
    NoSelection,    // a list without a selection; nothing is stored
    StoreFailed,    // a write or the final sync failed
    ReadBackFailed, // the stored keys did not make a selection; the one in use is kept
};

// Data display: catalogue index of each of the 12 gauges (none: no selection) and
// whether registers 0x13, 0x1E, 0x1F, 0x21 are streamed.
struct DisplayChoice {
    std::array<std::optional<int>, 12> gauges{};
    std::array<bool, 4> registers{};
};

// Whether register box r (0 to 3) opens ticked: its stored key is the number 1.
bool storedRegisterTicked(const GaugeSelections &selections, int r);
// Once every list has a selection, writes Gauge0..Gauge11 and the four register
// keys in that order (otherwise nothing), makes sure they
// reached the file, then reads the gauge selection and the frame length back from them.
SaveResult saveDisplaySelection(GaugeSelections &selections, const DisplayChoice &choice);

// Dashboard.
struct DashChoice {
    std::array<std::optional<int>, 2> gauges{};
    QString rpm;
    QString speed;
};

// Exactly four ASCII digits, nothing after them (a pasted line end is refused).
bool isRpmLimit(const QString &text);
// Exactly two or three ASCII digits, nothing after them.
bool isSpeedLimit(const QString &text);
// The first limit that fails, RPM before speed; nullptr when both pass.
const texts::Text *dashRefusal(const DashChoice &choice);

QString storedRpm();
QString storedSpeed();
// Once both lists have a selection, writes Gauge0, Gauge1, RPM and Speed in that
// order (otherwise nothing), makes sure they reached the
// file, then reads the dashboard selection and the dashboard frame length back. Does not check the limits.
SaveResult saveDashSelection(GaugeSelections &selections, const DashChoice &choice);

} // namespace selection
