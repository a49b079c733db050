/*
 * Blanks the stored values and lamp texts in full or in part, and sets single values.
 */
#include "params/LiveValues.h"

#include <algorithm>
#include <limits>

LiveValues::LiveValues(QObject *parent) : QObject(parent)
{
    values_.fill(std::numeric_limits<float>::quiet_NaN());
}

void LiveValues::reset()
{
    values_.fill(std::numeric_limits<float>::quiet_NaN());
    for (QString &text : lampTexts_)
        text.clear();
}

void LiveValues::setValue(std::size_t index, float value)
{
    // at() throws std::out_of_range for an index beyond the catalogue, whereas value() checks
    // nothing.
    values_.at(index) = value;
}

void LiveValues::clearLampTexts(std::size_t count)
{
    // A count above the array's size clears every text.
    for (std::size_t bit = 0; bit < std::min(count, lampTexts_.size()); ++bit)
        lampTexts_[bit].clear();
}
