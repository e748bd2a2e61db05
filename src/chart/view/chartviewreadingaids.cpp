// The reading aids over the chart: crosshair, time axis, another value scale, alert lines and the measuring band.

#include "chart/nearestpoint.h"
#include "chartview_p.h"

using namespace ChartViewParts;

void ChartView::setOverlayLook(const ChartOverlayLook &look)
{
    d->overlayLook = look;
    viewChanged();
}

void ChartView::setCrosshair(std::optional<QPointF> value, bool ring)
{
    if (d->crosshair == value && d->crosshairRing == ring)
        return;
    // A move repaints where the crosshair was and where it goes, over the kept layer; before the first layout, all.
    const bool laidOut = d->layoutValid;
    // Must be read before the members change. crosshairArea would itself force a layout, hence the
    // test of layoutValid first.
    const QRect before = laidOut ? crosshairArea() : QRect();
    d->crosshair = value;
    d->crosshairRing = ring;
    if (laidOut)
        update(QRegion(before) | crosshairArea());
    else
        update();
}

QRect ChartView::crosshairArea() const
{
    d->ensureLayout(*this);
    const std::optional<QPointF> at = d->crosshairPixel();
    return at ? CrosshairArea(d->plot, *at) : QRect();
}

std::optional<QPointF> ChartView::Private::crosshairPixel() const
{
    if (!crosshair)
        return std::nullopt;
    const double row = pixelY(crosshair->y());
    // A value without a place on the scale has a NaN row; it is put one row below the plot, so
    // that the column is still known.
    return QPointF(toPixel(pixelX(crosshair->x())), std::isnan(row) ? plot.bottom() + 1.0 : toPixel(row));
}

bool ChartView::hasCrosshair() const
{
    return d->crosshair.has_value();
}

void ChartView::setTimeAxis(TimeTicksMaker maker)
{
    d->timeTicksMaker = std::move(maker);
    viewChanged();
}

void ChartView::setTimeAxisCaption(const QString &caption)
{
    d->timeAxisCaption = caption;
    lookChanged();
}

bool ChartView::timeAxisVisible() const
{
    return bool(d->timeTicksMaker);
}

const std::vector<AxisTick> &ChartView::timeTicks() const
{
    d->ensureLayout(*this);
    return d->timeTicks;
}

void ChartView::setSharedXRange(std::optional<std::pair<double, double>> range)
{
    if (d->sharedX == range)
        return;
    d->sharedX = range;
    viewChanged();
}

void ChartView::setValueScale(ValueScaleMaker maker)
{
    d->scaleMaker = std::move(maker);
    // A zoom is kept in values of the old scale; the new one starts from the whole series.
    d->manual = false;
    viewChanged();
}

bool ChartView::hasValueScale() const
{
    d->ensureLayout(*this);
    // Tests the scale itself once the layout is up to date, not scaleMaker: having a maker is not
    // enough for true.
    return d->valueScale != nullptr;
}

double ChartView::valueAtRow(double row) const
{
    d->ensureLayout(*this);
    return d->valueAtRow(row);
}

double ChartView::valuePerPixelAt(double row) const
{
    d->ensureLayout(*this);
    // Half a row up and half a row down are one pixel apart. On a scale that is not linear the
    // result depends on the row.
    return std::abs(d->valueAtRow(row - 0.5) - d->valueAtRow(row + 0.5));
}

void ChartView::setAlertLines(std::vector<AlertLine> lines)
{
    d->alerts = std::move(lines);
    update();
}

const std::vector<AlertLine> &ChartView::alertLines() const
{
    return d->alerts;
}

void ChartView::setMeasureLabeller(MeasureLabeller labeller)
{
    d->measureLabeller = std::move(labeller);
    // The old band's label came from the old labeller, so the band goes with it.
    clearMeasure();
}

std::optional<std::pair<int, int>> ChartView::measured() const
{
    // The indexes may outlast a series that has since become shorter. As the first is never above
    // the last, testing the last covers both.
    if (d->measureFirst < 0 || d->measureLast >= count())
        return std::nullopt;
    return std::make_pair(d->measureFirst, d->measureLast);
}

void ChartView::clearMeasure()
{
    if (d->measureFirst < 0)
        return;
    d->measureFirst = d->measureLast = -1;
    update();
}

void ChartView::Private::measureTo(const ChartView &view, const QPoint &pos)
{
    ensureLayout(view);
    const int a = NearestPointIndex(view.m_xs, valueAtColumn(pressPos.x()));
    const int b = NearestPointIndex(view.m_xs, valueAtColumn(pos.x()));
    // The press needed a labeller, but it may have been taken away during the drag.
    if (a < 0 || !measureLabeller)
        return;
    // Dragging leftwards gives a > b: 12 and 7 become the band from 7 to 12, the order that
    // measured() and the painting rely on.
    const int from = std::min(a, b), to = std::max(a, b);
    // Moves between the same two points stop here, so the labeller runs only when the band
    // changes.
    if (from == measureFirst && to == measureLast)
        return;
    measureFirst = from;
    measureLast = to;
    measureLabel = measureLabeller(from, to);
}

// Works on the layout as it stands: unlike measureTo it does not call ensureLayout, so that must
// have been done before.
void ChartView::Private::paintReadingAids(const ChartView &view, QPainter &p) const
{
    if (plot.width() < 2 || plot.height() < 2)
        return;
    if (!alerts.empty())
        PaintAlerts(
            p, plot, alerts, [this](double value) { return pixelY(value); }, overlayLook);
    if (const std::optional<QPointF> at = crosshairPixel())
        PaintCrosshair(p, plot, *at, crosshairRing && !std::isnan(pixelY(crosshair->y())), overlayLook);
    // The columns are worked out from the point indexes at each paint, so the band stays on its
    // points through a zoom or scroll.
    if (measureFirst >= 0 && measureLast < int(view.m_xs.size())) {
        const double x0 = pixelX(view.m_xs[size_t(measureFirst)]);
        const double x1 = pixelX(view.m_xs[size_t(measureLast)]);
        PaintMeasure(p, plot, x0, x1, measureLabel, overlayLook);
    }
}
