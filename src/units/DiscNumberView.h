#pragma once
#include <cstdint>

// What the discriminated-number window offers its chain.
class DiscNumberView {
public:
    virtual ~DiscNumberView() = default;
    virtual void displayDiscNumber(std::uint8_t number) = 0;
};
