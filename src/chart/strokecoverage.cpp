#include "strokecoverage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The rows a piece may touch, worked out in doubles and clamped before the conversion to int: a point far off
// the plot (a zero on a log scale) must not overflow.
int clampedRow(double y, const QRect &clip)
{
    return int(std::clamp(y, double(clip.top()) - 1.0, double(clip.bottom()) + 1.0));
}

// Piece k runs from point k to point k + 1; a lone point is a piece of no length (a dot).
struct Piece
{
    double ax, ay, dx, dy;
    double inverse; // 1 / length², 0 for a dot
    double slope; // dy / dx, 0 for an upright piece
};

// The shares of a run of rows in one column, from the distance of each row's pixel centre (x, y0 + i, relative to
// the piece's start) to the piece: the nearest point's place along the piece, clamped to its ends, then the distance
// to it. Without branches, in floats (the distances are local), so that the compiler can work on several rows at once.
void shareRows(float *shares, int rows, float x, float y0, const Piece &piece, float reach)
{
    const float dx = float(piece.dx), dy = float(piece.dy), inverse = float(piece.inverse);
    for (int i = 0; i < rows; ++i) {
        const float y = y0 + float(i);
        float t = (x * dx + y * dy) * inverse;
        t = t < 0.0f ? 0.0f : t;
        t = t > 1.0f ? 1.0f : t;
        const float ex = x - t * dx, ey = y - t * dy;
        const float share = reach - std::sqrt(ex * ex + ey * ey);
        shares[i] = share > shares[i] ? share : shares[i];
    }
}

} // namespace

bool StrokeCoverageByColumn(
    const QPointF *points, int count, double width, const QRect &clip, const CoverageColumn &column)
{
    if (count <= 0)
        return true;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()))
            return false;
        if (i > 0 && points[i].x() < points[i - 1].x())
            return false;
    }
    if (!(width > 0) || clip.isEmpty())
        return true;

    const double reach = width / 2 + 0.5; // a pixel centre this far from the line's middle has no share
    std::vector<Piece> pieces(size_t(std::max(1, count - 1)));
    for (size_t k = 0; k < pieces.size(); ++k) {
        const QPointF a = points[k], b = points[std::min(int(k) + 1, count - 1)];
        const double dx = b.x() - a.x(), dy = b.y() - a.y(), length2 = dx * dx + dy * dy;
        pieces[k] = { a.x(), a.y(), dx, dy, length2 > 0 ? 1.0 / length2 : 0.0, dx > 0 ? dy / dx : 0.0 };
    }

    const int firstColumn
        = std::max(clip.left(), int(std::floor(std::max(points[0].x() - reach, double(clip.left()) - 1.0))));
    const int lastColumn
        = std::min(clip.right(), int(std::ceil(std::min(points[count - 1].x() + reach, double(clip.right()) + 1.0))));

    std::vector<float> share(size_t(clip.height()));
    std::vector<std::uint8_t> bytes(size_t(clip.height()));
    size_t start = 0;
    for (int x = firstColumn; x <= lastColumn; ++x) {
        const double cx = x + 0.5, lo = cx - reach, hi = cx + reach;
        // Pieces ending left of this column's reach are done with for good: their ends only move right.
        while (start + 1 < pieces.size() && pieces[start].ax + pieces[start].dx < lo)
            ++start;
        int top = 0, bottom = -1; // rows of share[] in use, relative to clip.top()
        for (size_t k = start; k < pieces.size() && pieces[k].ax <= hi; ++k) {
            const Piece &q = pieces[k];
            if (q.ax + q.dx < lo)
                continue;
            // The part of the piece within the column's reach spans these heights
            double y0 = q.ay, y1 = q.ay + q.dy;
            if (q.dx > 0) {
                y0 = q.ay + std::clamp(lo - q.ax, 0.0, q.dx) * q.slope;
                y1 = q.ay + std::clamp(hi - q.ax, 0.0, q.dx) * q.slope;
            }
            if (y0 > y1)
                std::swap(y0, y1);
            int r0 = std::max(clip.top(), clampedRow(std::floor(y0 - reach), clip)) - clip.top();
            int r1 = std::min(clip.bottom(), clampedRow(std::ceil(y1 + reach), clip)) - clip.top();
            // Past a piece's end, a pixel whose nearest point on it is that end is as near to the next piece, which
            // starts there: only the rows whose nearest point lies inside the piece are its own (before its start,
            // likewise with the piece before). Flat pieces then have no rows outside their own columns.
            const double bx = q.ax + q.dx, by = q.ay + q.dy;
            const bool pastEnd = cx > bx && k + 1 < pieces.size(), beforeStart = cx < q.ax && k > 0;
            if (pastEnd || beforeStart) {
                if (q.dy == 0)
                    continue;
                // Rows on the piece's side of the line through the end (or start), square to the piece
                const double endX = pastEnd ? bx : q.ax, endY = pastEnd ? by : q.ay;
                const double limit = clampedRow(endY - (cx - endX) * q.dx / q.dy, clip) - clip.top();
                if ((q.dy > 0) == pastEnd)
                    r1 = std::min(r1, int(std::ceil(limit)));
                else
                    r0 = std::max(r0, int(std::floor(limit)) - 1);
            }
            if (r0 > r1)
                continue;
            if (bottom < top) {
                std::fill(share.begin() + r0, share.begin() + r1 + 1, 0.0f);
                top = r0;
                bottom = r1;
            } else {
                if (r0 < top)
                    std::fill(share.begin() + r0, share.begin() + top, 0.0f);
                if (r1 > bottom)
                    std::fill(share.begin() + bottom + 1, share.begin() + r1 + 1, 0.0f);
                top = std::min(top, r0);
                bottom = std::max(bottom, r1);
            }
            shareRows(
                share.data() + r0, r1 - r0 + 1, float(cx - q.ax), float(clip.top() + r0 + 0.5 - q.ay), q, float(reach));
        }
        // Rows at either end that no piece reached are left out
        while (top <= bottom && share[size_t(top)] * 255.0f < 0.5f)
            ++top;
        while (bottom >= top && share[size_t(bottom)] * 255.0f < 0.5f)
            --bottom;
        if (top > bottom)
            continue;
        for (int r = top; r <= bottom; ++r)
            bytes[size_t(r)] = std::uint8_t(std::clamp(share[size_t(r)], 0.0f, 1.0f) * 255.0f + 0.5f);
        column(x, clip.top() + top, bytes.data() + top, bottom - top + 1);
    }
    return true;
}
