#pragma once
#include "common/Failure.h"

#include <QString>
#include <cstdint>

// What a loaded log knows about one data column: its header text, whether it is numeric
// (shown on a gauge) or text (shown on a lamp), and the gauge scale it gets.
// A new entry has an empty name, all numbers 0 and both flags false.
class LogData {
public:
    void setName(const QString &newName) { Name_ = newName; }
    const QString &Name() const { return Name_; }

    void setMin(float minV) { Min_ = minV; }
    float Min() const { return Min_; }

    void setMax(float maxV) { Max_ = maxV; }
    float Max() const { return Max_; }

    void setWarn(std::int32_t warV) { Warn_ = warV; }
    std::int32_t Warn() const { return Warn_; }

    void setIsGauge(bool myGauge) { isGauge_ = myGauge; }
    bool isGauge() const { return isGauge_; }

    void setTickerNum(std::int32_t tickerN) { tickerNum_ = tickerN; }
    std::int32_t tickerNum() const { return tickerNum_; }

    void setSubTickerNum(std::int32_t subTickerN) { subTickerNum_ = subTickerN; }
    std::int32_t subTickerNum() const { return subTickerNum_; }

    // Kept in 16 bits: a value outside them is a failure and changes nothing.
    void setDecPointNum(std::int32_t dPointN)
    {
        needTrue(dPointN >= -32768 && dPointN <= 32767);
        decPointNum_ = static_cast<std::int16_t>(dPointN);
    }
    std::int32_t decPointNum() const { return decPointNum_; }

    void setVAlert(bool visualAlert) { vAlert_ = visualAlert; }
    bool vAlert() const { return vAlert_; }

private:
    float Min_ = 0;
    float Max_ = 0;
    std::int32_t Warn_ = 0;
    QString Name_;
    bool isGauge_ = false;
    std::int32_t tickerNum_ = 0;
    std::int32_t subTickerNum_ = 0;
    std::int16_t decPointNum_ = 0;
    bool vAlert_ = false;
};
