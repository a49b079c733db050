#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cells {

// The cells whose catalogue index in `selection` differs from `shown`, the selection a window's
// gauges were set up for; `shown` takes the new selection. Empty, with no allocation, while
// nothing changed (the case of every frame).
template <std::size_t N>
std::vector<int> takeChanges(std::array<std::uint8_t, N> &shown, const std::uint8_t *selection)
{
    std::vector<int> changed;
    for (std::size_t i = 0; i < N; ++i)
        if (shown[i] != selection[i]) {
            shown[i] = selection[i];
            changed.push_back(int(i));
        }
    return changed;
}

} // namespace cells
