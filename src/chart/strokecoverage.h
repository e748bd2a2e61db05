#pragma once

#include <QPointF>
#include <QRect>
#include <cstdint>
#include <functional>

/// One pixel column of a stroke's coverage: the column's x, its first covered row and the coverage (0 to 255)
/// of that row and the rows below it. Rows between covered ones are in the run too, with their zeros.
using CoverageColumn = std::function<void(int x, int top, const std::uint8_t *coverage, int rows)>;

/// The anti-aliased coverage of a stroke of the given width, with round caps and round joins, along a
/// polyline whose points are ordered by x (a chart's line), handed out one pixel column at a time from left to
/// right. Points are in device pixels, pixel (x, y) being the square from (x, y) to (x + 1, y + 1). A pixel's
/// share is how deep its centre lies inside the stroke's edge, ramped over one pixel: 1 at half a pixel inside,
/// 0 at half a pixel outside, which is what the area coverage of a straight edge gives. Overlapping pieces
/// (joins, a line folding back on itself) take the larger share, never the sum. Only pixels inside clip are
/// reported; the work is the covered area's, plus one step per point.
/// Returns false, reporting nothing, when the points are not ordered by x or one is not finite.
bool StrokeCoverageByColumn(
    const QPointF *points, int count, double width, const QRect &clip, const CoverageColumn &column);
