#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

/// Puts the points (xs[i], ys[i]) in ascending time, stably: points of equal time keep their order, as the
/// charts keep them. Extra values of the longer vector are dropped.
inline void SortPointsByTime(std::vector<double> &xs, std::vector<double> &ys)
{
    const size_t n = std::min(xs.size(), ys.size());
    xs.resize(n);
    ys.resize(n);
    if (std::is_sorted(xs.begin(), xs.end()))
        return;
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return xs[a] < xs[b]; });
    std::vector<double> sx(n), sy(n);
    for (size_t i = 0; i < n; ++i) {
        sx[i] = xs[order[i]];
        sy[i] = ys[order[i]];
    }
    xs.swap(sx);
    ys.swap(sy);
}
