#pragma once

#include <span>
#include <vector>

/// The index of the first point at or after time x0 in the ascending xs (xs.size() when none).
size_t FirstPointFrom(std::span<const double> xs, double x0);

/// Each value as its change in per cent from ys[base]: 0 at the base, -50 at half of it. All NaN when the
/// base is out of range or not a positive finite price (nothing can be compared with it).
std::vector<double> PercentChangeFrom(std::span<const double> ys, size_t base);
