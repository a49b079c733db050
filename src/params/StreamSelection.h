#pragma once
#include <array>
#include <cstdint>

// The selections the running display and dashboard streams asked for: their frames are read
// with these, whatever the settings dialogs have saved since the stream started. Set as a
// stream's request list is built. The main window owns them and hands them to the chains
// that start and decode the streams and to the windows that show them.
class StreamSelection {
public:
    // As the gauge selection: cells 0..11 catalogue indexes, 12..15 the ticked switch registers.
    using Cells = std::array<std::uint8_t, 16>;
    using DashCells = std::array<std::uint8_t, 2>;

    const Cells &display() const { return display_; }
    std::uint8_t frameLength() const { return frameLength_; }
    // The dashboard's two gauges; its frames hold engine and road speed too (frameLength + 3).
    const DashCells &dash() const { return dash_; }
    std::uint8_t dashFrameLength() const { return dashFrameLength_; }

    void setDisplay(const Cells &cells, std::uint8_t frameLength)
    {
        display_ = cells;
        frameLength_ = frameLength;
    }
    void setDash(const DashCells &cells, std::uint8_t frameLength)
    {
        dash_ = cells;
        dashFrameLength_ = frameLength;
    }

private:
    Cells display_{};
    DashCells dash_{};
    std::uint8_t frameLength_ = 0;
    std::uint8_t dashFrameLength_ = 0;
};
