/*
 * Keeps the readings and masks an outdated ratio as NaN.
 */
#include "params/WideBandReadings.h"

#include <limits>

float WideBandReadings::currentRatio() const
{
    return current_ ? values_[kRatio] : std::numeric_limits<float>::quiet_NaN();
}

void WideBandReadings::setValue(std::size_t cell, float value)
{
    // at() throws std::out_of_range for a cell above 10.
    values_.at(cell) = value;
}

void WideBandReadings::setCurrent(bool current)
{
    if (current_ == current)
        return;
    current_ = current;
}
