#pragma once
#include <QString>
#include <cstdint>

class WideBandReadings;

// What the wide-band links need of the main window: the wide-band tab's
// version and ratio labels, the AFR button, the activity bar, and the refresh
// of the wide-band windows. Colours as stored (0xBBGGRR, negative: system colour).
class WideBandView {
public:
    virtual ~WideBandView() = default;
    virtual QString romVersion() const = 0;
    virtual void setRomVersion(const QString &text) = 0;
    virtual QString afrText() const = 0;
    virtual void setAfrText(const QString &text) = 0;
    virtual void setAfrBackColor(std::int32_t bgr) = 0;
    virtual void setAfrForeColor(std::int32_t bgr) = 0;
    virtual bool afrButtonEnabled() const = 0;
    virtual void setAfrButtonEnabled(bool enabled) = 0;
    virtual void setProgress2(int value) = 0;
    // WBO2show of every wide-band window that is open and visible; opens none.
    virtual void refreshWindows() = 0;
    // Only the status texts of those windows: a reading without a ratio.
    virtual void refreshStatus() {}
    // The controller stopped sending (true) or sends again (false): the label and the
    // windows say so, with what to check.
    virtual void showControllerSilent(bool silent) { (void)silent; }
};

namespace wideband {

// The label's look before any reading: button face on button text.
constexpr std::int32_t kButtonFace = -2147483633;
constexpr std::int32_t kButtonText = -2147483630;
constexpr std::int32_t kRich = 0xFF00; // green
constexpr std::int32_t kLean = 0xFF;   // red
constexpr float kStoichiometric = 14.7f;

// Text colour of a ratio: green below 14.7, red from 14.7 up.
inline std::int32_t afrColour(float afr) { return afr < kStoichiometric ? kRich : kLean; }

// The ratio label's text while the controller reports no ratio.
inline const QString kNoRatio = QStringLiteral("--.--");

// A sample that carries a status instead of a ratio: the label shows no ratio,
// and no reader takes the ratio kept in the readings for a new one.
void showNoRatio(WideBandView &view, WideBandReadings &readings);

// The controller stopped sending: no reading is current, the label and the windows show
// no ratio and say why.
void showSilent(WideBandView &view, WideBandReadings &readings);

// A ratio with at least two integer digits and exactly two decimals, in the user's locale.
QString fixedCaption(float afr);

} // namespace wideband
