/*
 * Maps between widget pixels and series indices. Hit testing brings layout and pixel caches up to
 * date, then searches the cached points near the pointer; the position and plot queries need the
 * layout alone. Results are indices into the full series, although the caches hold just the points
 * around the view.
 */
#include "chartview_p.h"

using namespace ChartViewParts;

namespace {

double segmentDistance(int ax, int ay, int bx, int by, int px, int py)
{
    const double vx = bx - ax, vy = by - ay;
    const double wx = px - ax, wy = py - ay;
    const double len2 = vx * vx + vy * vy;
    // Two points on one pixel give zero length, so the distance is taken to the first.
    double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0.0;
    // Past an end, the end itself counts: from (0,0)-(10,0) to (13,4), t falls from 1.3 to 1 and
    // the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    const double dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

int ChartView::hitTest(const QPoint &pos) const
{
    if (!d->candles.empty() && m_kind == SeriesKind::Line) {
        const int candle = candleAt(pos);
        return candle < 0 ? -1 : d->candles[size_t(candle)].last;
    }
    // Layout goes first: recomputing it invalidates the pixels.
    d->ensureLayout(*this);
    d->ensurePixels(*this);
    const int n = int(d->px.size());
    if (n == 0)
        return -1;
    const int mx = pos.x(), my = pos.y();
    // Pixel x never decreases along the series, so only a window of points can reach the pointer;
    // walking that window in order keeps "first hit wins" exact.
    const auto begin = d->px.begin();
    const int lo = int(std::lower_bound(begin, d->px.end(), mx - kMarkerTolerance) - begin);
    // Includes the first point beyond the window, since its segment may cross the pointer.
    const int hi = std::min(n - 1, int(std::upper_bound(begin, d->px.end(), mx + kMarkerTolerance) - begin));
    const bool markers = m_pointsVisible;
    for (int i = lo; i <= hi; ++i) {
        const int dx = mx - d->px[size_t(i)], dy = my - d->py[size_t(i)];
        if ((markers && std::abs(dx) < kMarkerTolerance && std::abs(dy) < kMarkerTolerance) || (dx == 0 && dy == 0))
            return d->first + i;
        // A segment hit reports its starting point.
        if (i > 0 && my >= std::min(d->py[size_t(i - 1)], d->py[size_t(i)]) - 1
            && my <= std::max(d->py[size_t(i - 1)], d->py[size_t(i)]) + 1
            && segmentDistance(d->px[size_t(i - 1)], d->py[size_t(i - 1)], d->px[size_t(i)], d->py[size_t(i)], mx, my)
                <= kLineTolerance + 1e-9)
            return d->first + i - 1;
    }
    return -1;
}

QPointF ChartView::pointPosition(int i) const
{
    if (i < 0 || i >= count())
        return QPointF();
    d->ensureLayout(*this);
    return QPointF(toPixel(d->pixelX(m_xs[size_t(i)])), toPixel(d->pixelY(m_ys[size_t(i)])));
}

QRect ChartView::plotRect() const
{
    d->ensureLayout(*this);
    return d->plot;
}
