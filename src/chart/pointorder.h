#pragma once

#include <vector>

/// Puts the points (xs[i], ys[i]) in ascending time; points of the same time keep their order. The last
/// "now" point of a reply can come before the one ahead of it: the chart and the CSV both show them so.
void SortPointsByTime(std::vector<double> &xs, std::vector<double> &ys);
