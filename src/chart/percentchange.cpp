/*
 * Rebases a price series to per cent against one of its own points, which a binary search over
 * ascending times can pick.
 */
#include "percentchange.h"

#include <algorithm>
#include <cmath>
#include <limits>

size_t FirstPointFrom(std::span<const double> xs, double x0)
{
    return size_t(std::lower_bound(xs.begin(), xs.end(), x0) - xs.begin());
}

std::vector<double> PercentChangeFrom(std::span<const double> ys, size_t base)
{
    std::vector<double> out(ys.size(), std::numeric_limits<double>::quiet_NaN());
    if (base >= ys.size() || !(ys[base] > 0) || !std::isfinite(ys[base]))
        return out;
    const double start = ys[base];
    // From a base of 50, 75 gives 50; a NaN price stays NaN.
    for (size_t i = 0; i < ys.size(); ++i)
        out[i] = (ys[i] / start - 1.0) * 100.0;
    out[base] = 0.0;
    return out;
}
