#pragma once
#include <array>
#include <cstdint>

// The saved gauge and dashboard selections as the catalogue read them, with the frame
// lengths they ask for. The main window owns them; the catalogue and the settings dialogs
// set them, the request lists and the windows read them.
class GaugeSelections {
public:
    // Cells 0..11: catalogue index of each display cell; 12..15: switch registers 0x13, 0x1E, 0x1F, 0x21.
    using Cells = std::array<std::uint8_t, 16>;
    using DashCells = std::array<std::uint8_t, 2>;

    Cells &gaugeSelection() { return gaugeSelection_; }
    const Cells &gaugeSelection() const { return gaugeSelection_; }
    DashCells &dashSelection() { return dashSelection_; }
    const DashCells &dashSelection() const { return dashSelection_; }
    std::uint8_t frameLength() const { return frameLength_; }
    void setFrameLength(std::uint8_t value) { frameLength_ = value; }
    std::uint8_t dashFrameLength() const { return dashFrameLength_; }
    void setDashFrameLength(std::uint8_t value) { dashFrameLength_ = value; }

    // Nothing chosen: for a window opened without the main window (tests of the window alone).
    static const GaugeSelections &none()
    {
        static const GaugeSelections empty;
        return empty;
    }

private:
    Cells gaugeSelection_{};
    DashCells dashSelection_{};
    std::uint8_t frameLength_ = 0;
    std::uint8_t dashFrameLength_ = 0;
};
