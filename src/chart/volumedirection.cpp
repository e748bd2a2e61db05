#include "volumedirection.h"

#include <algorithm>
#include <limits>

std::vector<VolumeDirection> VolumeDirections(
    std::span<const double> priceXs, std::span<const double> priceYs, std::span<const double> volumeXs)
{
    const size_t prices = std::min(priceXs.size(), priceYs.size());
    std::vector<VolumeDirection> out(volumeXs.size(), VolumeDirection::Unknown);
    size_t p = 0; // the first price after the volume time
    for (size_t i = 0; i < volumeXs.size(); ++i) {
        while (p < prices && priceXs[p] <= volumeXs[i])
            ++p;
        // The price at this time is p - 1; the one a step before it, p - 2.
        if (p < 2)
            continue;
        const double now = priceYs[p - 1], before = priceYs[p - 2];
        if (now >= before)
            out[i] = VolumeDirection::Up;
        else if (now < before)
            out[i] = VolumeDirection::Down;
    }
    return out;
}

std::vector<double> PricesAtTimes(
    std::span<const double> priceXs, std::span<const double> priceYs, std::span<const double> volumeXs)
{
    const size_t prices = std::min(priceXs.size(), priceYs.size());
    std::vector<double> out(volumeXs.size(), std::numeric_limits<double>::quiet_NaN());
    size_t p = 0; // the first price after the volume time
    for (size_t i = 0; i < volumeXs.size(); ++i) {
        while (p < prices && priceXs[p] <= volumeXs[i])
            ++p;
        if (p > 0)
            out[i] = priceYs[p - 1];
    }
    return out;
}
