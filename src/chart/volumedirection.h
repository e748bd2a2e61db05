#pragma once

#include <span>
#include <vector>

struct Candle;

/// Which way the price went in the step that ends at a volume bar's time.
enum class VolumeDirection : signed char { Down = -1, Unknown = 0, Up = 1 };

/// For each volume time (ascending), the price at that time (the last price at or before it) against the
/// price one step earlier: Up when it rose or held, Down when it fell, Unknown without two prices.
/// Prices and volumes come on the same times; a volume time with no price of its own uses the latest
/// before it. Both xs ascending; linear.
std::vector<VolumeDirection> VolumeDirections(
    std::span<const double> priceXs, std::span<const double> priceYs, std::span<const double> volumeXs);

/// For each volume time (ascending), the price at that time: the last price at or before it, NaN before the
/// first. Both xs ascending; linear.
std::vector<double> PricesAtTimes(
    std::span<const double> priceXs, std::span<const double> priceYs, std::span<const double> volumeXs);

/// The volume bars under candles: one per candle, at the middle of its bucket, in its direction (1 rising, -1
/// falling). CoinGecko's volumes are rolling 24-hour sums at each time, so a bar is the 24-hour volume at its
/// candle's close: the last volume at or before the time of the candle's last price (priceXs[candle.last], the
/// series the candles were built from) and inside its bucket. A candle whose bucket holds no volume has no bar.
struct CandleVolumeBars
{
    std::vector<double> xs, ys;
    std::vector<signed char> directions;
};
CandleVolumeBars VolumesAtCandleCloses(std::span<const Candle> candles, std::span<const double> priceXs,
    std::span<const double> volumeXs, std::span<const double> volumeYs);
