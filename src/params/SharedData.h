#pragma once
#include "params/ParamRecords.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

// The program-wide data that every window shares: the catalogue and the saved
// selections. One thread only.
class SharedData {
public:
    std::array<GaugeInfo, kCatalogueSize> &catalogue() { return catalogue_; }
    const std::array<GaugeInfo, kCatalogueSize> &catalogue() const { return catalogue_; }
    std::array<RegInfo, kRegBitCount> &registerBits() { return registerBits_; }
    const std::array<RegInfo, kRegBitCount> &registerBits() const { return registerBits_; }
    std::array<AdjustInfo, kAdjustRegCount> &adjustRegisters() { return adjustRegisters_; }
    const std::array<AdjustInfo, kAdjustRegCount> &adjustRegisters() const { return adjustRegisters_; }
    // Cells 0..11: catalogue index of each display cell; 12..15: switch registers 0x13, 0x1E, 0x1F, 0x21.
    std::array<std::uint8_t, 16> &gaugeSelection() { return gaugeSelection_; }
    const std::array<std::uint8_t, 16> &gaugeSelection() const { return gaugeSelection_; }
    std::array<std::uint8_t, 2> &dashSelection() { return dashSelection_; }
    const std::array<std::uint8_t, 2> &dashSelection() const { return dashSelection_; }
    std::uint8_t frameLength() const { return frameLength_; }
    void setFrameLength(std::uint8_t value) { frameLength_ = value; }
    std::uint8_t dashFrameLength() const { return dashFrameLength_; }
    void setDashFrameLength(std::uint8_t value) { dashFrameLength_ = value; }

private:
    std::array<GaugeInfo, kCatalogueSize> catalogue_{};
    std::array<RegInfo, kRegBitCount> registerBits_{};
    std::array<AdjustInfo, kAdjustRegCount> adjustRegisters_{};
    std::array<std::uint8_t, 16> gaugeSelection_{};
    std::array<std::uint8_t, 2> dashSelection_{};
    std::uint8_t frameLength_ = 0;
    std::uint8_t dashFrameLength_ = 0;
};

SharedData &shared();
// Back to the state at program start (tests).
void resetShared();

// A catalogue index read from a settings cell, or -1 when the cell names no entry.
inline int catalogueIndex(std::uint8_t cell) { return cell < kCatalogueSize ? int(cell) : -1; }
