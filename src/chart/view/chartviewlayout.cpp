#include "chart/plotrules.h"
#include "chartview_p.h"

#include <QResizeEvent>

using namespace ChartViewParts;

namespace {

// The title's font: the window's, bold, at a fixed size.
QFont TitleFont(const QFont &windowFont)
{
    QFont font = windowFont;
    font.setBold(true);
    font.setPixelSize(13);
    return font;
}

double niceStep(double raw)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 1.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    const double nice = n <= 1.0 ? 1.0 : n <= 2.0 ? 2.0 : n <= 5.0 ? 5.0 : 10.0;
    return nice * magnitude;
}

// A monotone cubic (Fritsch-Carlson tangents with Brodlie's weights) through the points, flattened
// into short straight pieces: smooth, and never overshooting a local minimum or maximum.
void appendSmoothed(QPolygonF &out, const int *xs, const int *ys, int n)
{
    if (n <= 0)
        return;
    out.append(QPointF(xs[0] + 0.5, ys[0] + 0.5));
    if (n == 1)
        return;
    auto secant = [&](int k) {
        const int h = xs[k + 1] - xs[k];
        return h > 0 ? double(ys[k + 1] - ys[k]) / h : 0.0;
    };
    auto tangent = [&](int k) {
        if (k == 0)
            return xs[1] > xs[0] ? secant(0) : 0.0;
        if (k == n - 1)
            return xs[k] > xs[k - 1] ? secant(k - 1) : 0.0;
        const int h0 = xs[k] - xs[k - 1], h1 = xs[k + 1] - xs[k];
        if (h0 <= 0 || h1 <= 0)
            return 0.0;
        const double d0 = secant(k - 1), d1 = secant(k);
        if (d0 * d1 <= 0)
            return 0.0;
        const double w1 = 2.0 * h1 + h0, w2 = h1 + 2.0 * h0;
        return (w1 + w2) / (w1 / d0 + w2 / d1);
    };
    double m0 = tangent(0);
    for (int k = 0; k + 1 < n; ++k) {
        const double m1 = tangent(k + 1);
        const double x0 = xs[k] + 0.5, y0 = ys[k] + 0.5;
        const double h = xs[k + 1] - xs[k];
        const double y1 = ys[k + 1] + 0.5;
        const double span = h + std::abs(y1 - y0);
        const int steps = h > 0 ? std::clamp(int(span / 5.0), 1, 48) : 1;
        for (int s = 1; s <= steps; ++s) {
            const double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m0 + (-2 * t3 + 3 * t2) * y1
                + (t3 - t2) * h * m1;
            out.append(QPointF(x0 + t * h, y));
        }
        m0 = m1;
    }
}

} // namespace

void ChartView::resizeEvent(QResizeEvent *event)
{
    d->layoutValid = d->pixelsValid = d->layerValid = false;
    QWidget::resizeEvent(event);
    // The band and the time range are told before the paint that follows, so that a chart lined up with this
    // one takes them in the same frame instead of painting a second time.
    if (width() > 0 && height() > 0) {
        d->ensureLayout(*this);
        reportLayout();
    }
}

void ChartView::Private::makeTitleGlyphs(const ChartView &view) const
{
    if (!titlePath.isEmpty())
        return;
    titlePath.addText(titleBaseline, TitleFont(view.font()), view.m_title);
    QPainterPathStroker stroker(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    titleOutline = stroker.createStroke(titlePath);
}

void ChartView::Private::ensureLayout(const ChartView &view)
{
    if (layoutValid)
        return;
    layoutValid = true;
    pixelsValid = false;
    layerValid = false;

    const int w = view.width(), h = view.height();
    int top = int(std::lround(h * marginTop / 100.0));
    int bottom = h - 1 - int(std::lround(h * marginBottom / 100.0));

    titlePath = QPainterPath();
    titleOutline = QPainterPath();
    titleBox = QRectF();
    titlePicture = QImage();
    if (titleVisible && !view.m_title.isEmpty()) {
        const QFontMetricsF fm(TitleFont(view.font()));
        const double textWidth = fm.horizontalAdvance(view.m_title);
        const double boxHeight = std::ceil(fm.height()) + 6;
        const double boxWidth = std::ceil(textWidth) + 20;
        const double left = std::round((w - boxWidth) / 2.0);
        titleBox = QRectF(left + 0.5, top + 2.5, boxWidth, boxHeight);
        titleBaseline = QPointF(left + 10, top + 2 + 3 + fm.ascent());
        top = int(titleBox.bottom()) + 6;
    }

    const QFont font = AxisLabelFont(view.font());
    const QFontMetrics lfm(font);
    if (labelsVisible) {
        // Room for half a label above the top tick and below the bottom one
        top = std::max(top, lfm.height() / 2 + 1);
        bottom = std::min(bottom, h - 1 - lfm.height() / 2);
    }
    // The time axis takes a band under the plot.
    if (timeTicksMaker)
        bottom -= TimeAxisBandHeight(overlayLook.font);

    // The band starts at its set width (or the width of the chart it lines up with) and grows when a
    // label needs more. The plot's height, and with it the ticks, can follow the band's width in 3D;
    // a second round settles that.
    int band = std::max(labelBand, minimumBand);
    AxisLabelFit fit { font, band };
    for (int round = 0; round < 3; ++round) {
        placePlot(view, band, top, bottom);
        makeTicks(view, lfm);
        fit = FitAxisLabels(tickTexts, font, band);
        if (fit.band <= band)
            break;
        band = fit.band;
    }
    if (fit.band > band) {
        band = fit.band;
        placePlot(view, band, top, bottom);
    }
    usedBand = band;
    labelFont = fit.font;

    timeTicks.clear();
    if (timeTicksMaker && plot.width() >= 2) {
        const QFontMetricsF tfm(overlayLook.font);
        timeTicks = timeTicksMaker(
            axisX0, axisX1, plot.width() - 1, [&tfm](const QString &text) { return tfm.horizontalAdvance(text); });
    }
}

void ChartView::Private::placePlot(const ChartView &view, int band, int top, int bottom)
{
    const int w = view.width();
    const int left = kLeftMargin + band + kTickLength;
    const int right = w - 1 - kRightMargin;
    depth = QPoint();
    if (view.m_view3D) {
        const int deep = int(std::lround(0.15 * std::max(0, right - left)));
        depth = QPoint(int(std::lround(deep * 0.6)), -std::min(int(std::lround(deep * 0.45)), (bottom - top) / 4));
    }
    plot = QRect(QPoint(left, top - depth.y()), QPoint(right - depth.x(), bottom));

    // Axis ranges: the manual view, or the data's extent with a little room
    const bool line = view.m_kind == SeriesKind::Line;
    const bool empty = view.m_xs.empty();
    if (manual) {
        axisX0 = viewX0;
        axisX1 = viewX1;
        axisY0 = viewY0;
        axisY1 = viewY1;
    } else {
        double x0 = empty ? 0.0 : minX, x1 = empty ? 1.0 : maxX;
        double y0 = empty ? 0.0 : minY, y1 = empty ? 1.0 : maxY;
        // Candles show their whole buckets, the first one's start and the last one's end too.
        if (!empty && line && !candles.empty()) {
            x0 = std::min(x0, candles.front().start);
            x1 = std::max(x1, candles.back().end);
        }
        if (!empty && studyLow <= studyHigh) {
            y0 = std::min(y0, studyLow);
            y1 = std::max(y1, studyHigh);
        }
        if (minimumZero)
            y0 = std::min(0.0, y0);
        if (x1 <= x0) {
            const double spread = std::max(1.0, std::abs(x0) * 1e-9);
            x0 -= spread;
            x1 += spread;
        }
        if (y1 <= y0) {
            const double spread = y0 != 0 ? std::abs(y0) * 0.05 : 1.0;
            if (!(minimumZero && y0 >= 0))
                y0 -= spread;
            y1 += spread;
        }
        const double padX = line ? kDataPadding : 0;
        const double padTop = line ? kDataPadding : 1;
        const double padBottom = line && !minimumZero ? kDataPadding : 0;
        const double width = std::max(1, plot.width() - 1), height = std::max(1, plot.height() - 1);
        const double ux = (x1 - x0) / std::max(1.0, width - 2 * padX);
        const double uy = (y1 - y0) / std::max(1.0, height - padTop - padBottom);
        axisX0 = x0 - padX * ux;
        axisX1 = x1 + padX * ux;
        axisY0 = y0 - padBottom * uy;
        axisY1 = y1 + padTop * uy;
    }
    if (sharedX && !manual && sharedX->second > sharedX->first) {
        axisX0 = sharedX->first;
        axisX1 = sharedX->second;
    }
    if (!(axisX1 > axisX0))
        axisX1 = axisX0 + 1;
    if (!(axisY1 > axisY0))
        axisY1 = axisY0 + 1;
    scaleX = std::max(1, plot.width() - 1) / (axisX1 - axisX0);
    scaleY = std::max(1, plot.height() - 1) / (axisY1 - axisY0);

    valueScale.reset();
    if (scaleMaker && line && !empty) {
        ValueScaleRequest request;
        request.values = view.m_ys;
        request.automatic = !manual;
        request.low = viewY0;
        request.high = viewY1;
        request.rowOfLow = plot.bottom();
        request.rowOfHigh = plot.top();
        request.padLowPx = minimumZero ? 0 : kDataPadding;
        request.padHighPx = kDataPadding;
        valueScale = scaleMaker(request);
        if (valueScale) {
            axisY0 = valueScale->low();
            axisY1 = valueScale->high();
        }
    }
}

void ChartView::Private::makeTicks(const ChartView &view, const QFontMetrics &metrics)
{
    // Value labels at round steps, spaced at least two label heights apart
    tickValues.clear();
    tickTexts.clear();
    if (!labelsVisible || view.m_xs.empty())
        return;
    if (valueScale) {
        for (const AxisTick &tick : valueScale->ticks(2.0 * metrics.height(), decimalSeparator)) {
            tickValues.push_back(tick.value);
            tickTexts.push_back(tick.text);
        }
        return;
    }
    const int maxTicks = std::max(2, plot.height() / std::max(1, 2 * metrics.height()));
    // Seven decimals are all a label shows
    const double step = std::max(niceStep((axisY1 - axisY0) / maxTicks), 1e-7);
    double v = std::ceil(axisY0 / step - 1e-9) * step;
    for (int k = 0; v <= axisY1 + step * 1e-9 && k < 200; ++k, v = (std::ceil(axisY0 / step - 1e-9) + k) * step) {
        const double value = std::abs(v) < step * 1e-6 ? 0.0 : v;
        tickValues.push_back(value);
        tickTexts.push_back(AxisLabelText(value, decimalSeparator) + valueSuffix);
    }
}

void ChartView::Private::ensurePixels(const ChartView &view)
{
    if (pixelsValid)
        return;
    pixelsValid = true;
    px.clear();
    py.clear();
    curve.resize(0);
    lineRuns.clear();
    ribbonBrushes.clear();
    first = 0;
    const auto &xs = view.m_xs;
    const auto &ys = view.m_ys;
    if (xs.empty() || plot.width() < 2 || plot.height() < 2)
        return;
    // One before the first visible point and one after the last visible one: their segments are
    // drawn up to the plot's edges.
    const int firstVisible = int(std::lower_bound(xs.begin(), xs.end(), axisX0) - xs.begin());
    const int pastVisible = int(std::upper_bound(xs.begin(), xs.end(), axisX1) - xs.begin());
    first = std::max(0, firstVisible - 1);
    const int last = std::min(int(xs.size()) - 1, pastVisible);
    if (last < first)
        return;
    const int n = last - first + 1;
    px.resize(size_t(n));
    py.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        px[size_t(i)] = toPixel(pixelX(xs[size_t(first + i)]));
        // A value without a row in the scale (zero on a log axis) falls off the bottom of the plot.
        const double row = pixelY(ys[size_t(first + i)]);
        py[size_t(i)] = toPixel(std::isnan(row) ? kPixelLimit : row);
    }

    detailed = n <= plot.width();
    if (detailed) {
        curve.reserve(n * 4);
        appendSmoothed(curve, px.data(), py.data(), n);
        return;
    }
    // More points than columns: each column's first, lowest, highest and last point, in order
    curve.reserve(std::min(n, 4 * (plot.width() + 2)));
    auto take = [&](int i) { curve.append(QPointF(px[size_t(i)] + 0.5, py[size_t(i)] + 0.5)); };
    int i = 0;
    while (i < n) {
        const int column = px[size_t(i)];
        const int start = i;
        int low = i, high = i;
        while (i < n && px[size_t(i)] == column) {
            if (py[size_t(i)] > py[size_t(low)])
                low = i;
            if (py[size_t(i)] < py[size_t(high)])
                high = i;
            ++i;
        }
        const int end = i - 1;
        take(start);
        const int a = std::min(low, high), b = std::max(low, high);
        if (a != start)
            take(a);
        if (b != a && b != start)
            take(b);
        if (end != b && end != start)
            take(end);
    }
}
