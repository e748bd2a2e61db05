#pragma once

#include <algorithm>
#include <span>

/// The index of the series point whose time is nearest to `time` (the earlier one on a tie), by binary
/// search in the ascending xs; -1 when xs is empty. The ends of a drag snap to points with it.
inline int NearestPointIndex(std::span<const double> xs, double time)
{
    if (xs.empty())
        return -1;
    const auto it = std::lower_bound(xs.begin(), xs.end(), time);
    if (it == xs.begin())
        return 0;
    if (it == xs.end())
        return int(xs.size() - 1);
    const auto before = it - 1;
    return int((time - *before <= *it - time ? before : it) - xs.begin());
}
