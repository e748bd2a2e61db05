#include "volumedirection.h"

#include "chart/candle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// For each volume time, in order, how many prices are at or before it (the price at that time is the last of
// them): at(i, count). Both xs ascending; linear.
template <typename At>
void WalkPrices(std::span<const double> priceXs, size_t prices, std::span<const double> volumeXs, At at)
{
    size_t p = 0;
    for (size_t i = 0; i < volumeXs.size(); ++i) {
        while (p < prices && priceXs[p] <= volumeXs[i])
            ++p;
        at(i, p);
    }
}

} // namespace

std::vector<VolumeDirection> VolumeDirections(
    std::span<const double> priceXs, std::span<const double> priceYs, std::span<const double> volumeXs)
{
    const size_t prices = std::min(priceXs.size(), priceYs.size());
    std::vector<VolumeDirection> out(volumeXs.size(), VolumeDirection::Unknown);
    WalkPrices(priceXs, prices, volumeXs, [&](size_t i, size_t p) {
        // The price at this time is p - 1; the one a step before it, p - 2.
        if (p < 2)
            return;
        const double now = priceYs[p - 1], before = priceYs[p - 2];
        if (now >= before)
            out[i] = VolumeDirection::Up;
        else if (now < before)
            out[i] = VolumeDirection::Down;
    });
    return out;
}

std::vector<double> PricesAtTimes(
    std::span<const double> priceXs, std::span<const double> priceYs, std::span<const double> volumeXs)
{
    const size_t prices = std::min(priceXs.size(), priceYs.size());
    std::vector<double> out(volumeXs.size(), std::numeric_limits<double>::quiet_NaN());
    WalkPrices(priceXs, prices, volumeXs, [&](size_t i, size_t p) {
        if (p > 0)
            out[i] = priceYs[p - 1];
    });
    return out;
}

CandleVolumeBars VolumesAtCandleCloses(std::span<const Candle> candles, std::span<const double> priceXs,
    std::span<const double> volumeXs, std::span<const double> volumeYs)
{
    CandleVolumeBars bars;
    const size_t volumes = std::min(volumeXs.size(), volumeYs.size());
    size_t v = 0; // volumes before it are at or before the last candle's close
    for (const Candle &candle : candles) {
        if (candle.last < 0 || size_t(candle.last) >= priceXs.size())
            continue;
        const double close = priceXs[size_t(candle.last)];
        while (v < volumes && volumeXs[v] <= close)
            ++v;
        if (v == 0 || volumeXs[v - 1] < candle.start || !std::isfinite(volumeYs[v - 1]))
            continue;
        bars.xs.push_back((candle.start + candle.end) / 2);
        bars.ys.push_back(volumeYs[v - 1]);
        bars.directions.push_back(candle.rising() ? 1 : -1);
    }
    return bars;
}
