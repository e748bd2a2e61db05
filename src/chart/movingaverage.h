#pragma once

#include <span>
#include <vector>

/// Simple moving averages. Each result has one value per input point; NaN where the average is undefined
/// (the window reaches back before the first point), never a value made up from a shorter window.

/// The mean of the points whose time lies in (x - spanMs, x], for each point at time x; defined from the
/// first point at least spanMs after the series' first. Uneven steps count each point once. xs ascending;
/// linear, with a compensated running sum so that prices of very different size don't leave residue.
std::vector<double> MovingAverageOverTime(std::span<const double> xs, std::span<const double> ys, double spanMs);

/// The mean of each value and the count - 1 before it; undefined for the first count - 1 values.
std::vector<double> MovingAverageOverCount(std::span<const double> ys, int count);
