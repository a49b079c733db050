#pragma once
#include "params/ParamRecords.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

// The program-wide data that every window shares: the catalogue. One thread only.
class SharedData {
public:
    std::array<GaugeInfo, kCatalogueSize> &catalogue() { return catalogue_; }
    const std::array<GaugeInfo, kCatalogueSize> &catalogue() const { return catalogue_; }
    std::array<RegInfo, kRegBitCount> &registerBits() { return registerBits_; }
    const std::array<RegInfo, kRegBitCount> &registerBits() const { return registerBits_; }
    std::array<AdjustInfo, kAdjustRegCount> &adjustRegisters() { return adjustRegisters_; }
    const std::array<AdjustInfo, kAdjustRegCount> &adjustRegisters() const { return adjustRegisters_; }

private:
    std::array<GaugeInfo, kCatalogueSize> catalogue_{};
    std::array<RegInfo, kRegBitCount> registerBits_{};
    std::array<AdjustInfo, kAdjustRegCount> adjustRegisters_{};
};

SharedData &shared();
// Back to the state at program start (tests).
void resetShared();

// A catalogue index read from a settings cell, or -1 when the cell names no entry.
inline int catalogueIndex(std::uint8_t cell) { return cell < kCatalogueSize ? int(cell) : -1; }
