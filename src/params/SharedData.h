#pragma once
#include "params/ParamRecords.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

// Every catalogue value NaN: nothing read.
inline std::array<float, kCatalogueSize> noReadings()
{
    std::array<float, kCatalogueSize> values;
    values.fill(std::numeric_limits<float>::quiet_NaN());
    return values;
}

// The program-wide data that every window shares: the catalogue, the current
// selections, the latest decoded values and the request list. One thread only.
struct SharedData {
    std::array<GaugeInfo, kCatalogueSize> ParamCatalogue{};
    std::array<RegInfo, kRegBitCount> RegBits{};
    std::array<AdjustInfo, kAdjustRegCount> AdjustRegs{};

    // Cells 0..11: catalogue index of each display cell; 12..15: switch registers 0x13, 0x1E, 0x1F, 0x21.
    std::array<std::uint8_t, 16> GaugeSel{};
    std::array<std::uint8_t, 2> DashSel{};
    std::uint8_t FrameLen = 0;
    std::uint8_t DashFrameLen = 0;
    // The selections the running display and dashboard streams asked for: their frames are read
    // with these, whatever the settings dialogs have saved since the stream started.
    std::array<std::uint8_t, 16> StreamSel{};
    std::array<std::uint8_t, 2> StreamDashSel{};
    std::uint8_t StreamFrameLen = 0;
    std::uint8_t StreamDashFrameLen = 0;

    // NaN: not read since the stream started.
    std::array<float, kCatalogueSize> ParamValues = noReadings();
    std::array<QString, kRegBitCount> LampText{};
    std::vector<std::uint8_t> ReqRegs;
    std::array<float, 11> WBo2Values{};
    // WBo2Values cell 0 is the controller's latest sample; false while it
    // reports a status instead (cell 0 then still holds an older ratio).
    bool WBo2Current = false;

    // The main window's preferences and run state that other parts read.
    bool Diesel = false;
    bool mph = false;
    bool fahr = false;
    bool Modern = false;
    bool OBDIImodel = false;
    bool ComPortAuto = false;
    float SpeedCorrect = 1.0f;
    std::int16_t TimingCorrection = 0;
    bool connected = false;
    bool DataLogHICAS = false;
    bool ActTestHICAS = false;
};

SharedData &shared();
// Back to the state at program start (tests).
void resetShared();

// A catalogue index read from a settings cell, or -1 when the cell names no entry.
inline int catalogueIndex(std::uint8_t cell) { return cell < kCatalogueSize ? int(cell) : -1; }
