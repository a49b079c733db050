#pragma once
#include "common/Failure.h"

#include <QString>
#include <array>
#include <cstdint>

// The records of the engine catalogue: plain holders of what the builder, the
// overrides and the connect probe write and every window reads.

// One engine parameter.
class GaugeInfo {
public:
    std::uint8_t size() const { return size_; }
    void setSize(std::uint8_t newSize) { size_ = newSize; }

    QString Name() const { return name_; }
    void setName(const QString &newName) { name_ = newName; }

    // Register of the first (high) byte at 0, of the second (low) byte at 1.
    std::uint8_t iniStr(std::uint8_t i) const
    {
        needTrue(i < 2);
        return iniStr_[i];
    }
    void setIniStr(std::uint8_t i, std::uint8_t newIniStr)
    {
        needTrue(i < 2);
        iniStr_[i] = newIniStr;
    }

    std::int32_t minVal() const { return minVal_; }
    void setMinVal(std::int32_t minV) { minVal_ = minV; }
    std::int32_t maxVal() const { return maxVal_; }
    void setMaxVal(std::int32_t maxV) { maxVal_ = maxV; }
    std::int32_t warnVal() const { return warnVal_; }
    void setWarnVal(std::int32_t warV) { warnVal_ = warV; }
    std::int32_t tickerNum() const { return tickerNum_; }
    void setTickerNum(std::int32_t tickerN) { tickerNum_ = tickerN; }
    std::int32_t subTickerNum() const { return subTickerNum_; }
    void setSubTickerNum(std::int32_t subTickerN) { subTickerNum_ = subTickerN; }

    // Stored in 16 bits: a value outside their range is a failure and changes nothing.
    std::int32_t decPointNum() const { return decPointNum_; }
    void setDecPointNum(std::int32_t dPointN)
    {
        needTrue(dPointN >= -32768 && dPointN <= 32767);
        decPointNum_ = static_cast<std::int16_t>(dPointN);
    }

    bool vAlert() const { return vAlert_; }
    void setVAlert(bool visualAlert) { vAlert_ = visualAlert; }
    bool isValid() const { return isValid_; }
    void setIsValid(bool validN) { isValid_ = validN; }

private:
    std::uint8_t size_ = 0;
    std::array<std::uint8_t, 2> iniStr_{0, 0};
    QString name_;
    std::int32_t minVal_ = 0;
    std::int32_t maxVal_ = 0;
    std::int32_t warnVal_ = 0;
    std::int32_t tickerNum_ = 0;
    std::int32_t subTickerNum_ = 0;
    std::int16_t decPointNum_ = 0;
    bool vAlert_ = false;
    bool isValid_ = false;
};

// One named bit of an engine switch register.
struct RegInfo {
    bool isValid = false;
    std::uint8_t iniStr = 0; // 0x13, 0x1E, 0x1F or 0x21
    QString Name;            // empty: the bit has no lamp on this engine
    std::uint8_t Bit = 0;
};

// One adjustable register of the active tests.
struct AdjustInfo {
    bool isValid = false;
    std::uint8_t iniStr = 0; // 0x80 to 0x95
};

inline constexpr int kCatalogueSize = 42;
inline constexpr int kRegBitCount = 13;
inline constexpr int kAdjustRegCount = 14;
inline constexpr int kDisplayCells = 12;
