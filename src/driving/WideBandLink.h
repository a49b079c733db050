#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class InnovateLink;
class TechEdgeLink;
class WideBandControl;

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

// A ratio with at least two integer digits and exactly two decimals, in the user's locale.
QString fixedCaption(float afr);

// The air/fuel ratio of a TechEdge lambda word (0 to 32767), rounded to two decimals.
float afrFromLambdaWord(std::int16_t word);

// The controller measures 0 to 5 V in 8192 steps: a larger word is no reading.
constexpr int kLambdaWordLimit = 8192;
// A TechEdge sample frame, from its first sync byte to the next frame's.
constexpr int kTechEdgeFrameLength = 28;

// One TechEdge sample frame as the program reads it.
struct Reading {
    std::optional<float> afr; // none: the word is outside the controller's range
    std::uint8_t status = 0;
    std::uint8_t heater = 0;
};

// The first frame whose sync lies at offsets 0 to 28 of the block and, where
// the block reaches that far, is followed a frame length on by the next sync
// (a sync pair among a frame's data is passed over); nothing when there is
// none, when its lambda word is negative or when the block ends too early.
std::optional<Reading> decodeFrame(const QByteArray &Rdata);

} // namespace wideband

// Both wide-band links behind the one Connect button: TechEdge on the second
// serial port when the settings name that maker, else the maker's control.
class WideBandLink {
public:
    WideBandLink(WideBandView &view, WideBandControl &mts);
    ~WideBandLink();

    // Resets the version and ratio labels, then connects the configured maker.
    void btnConnect2_Click();
    // Closes the TechEdge port (the main window's unload).
    void closePort2();

    TechEdgeLink &techEdge() { return *techEdge_; }
    InnovateLink &innovate() { return *innovate_; }

private:
    WideBandView &view_;
    std::unique_ptr<TechEdgeLink> techEdge_;
    std::unique_ptr<InnovateLink> innovate_;
};
