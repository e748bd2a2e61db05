// The chart types and studies drawn with the series: candles, volume bars and thin study lines with a legend.

#include "chart/candles.h"
#include "chartview_p.h"

#include <cmath>
#include <limits>

using namespace ChartViewParts;

void ChartView::setCandles(std::vector<Candle> candles)
{
    d->candles = std::move(candles);
    viewChanged();
}

const std::vector<Candle> &ChartView::candles() const
{
    return d->candles;
}

void ChartView::setDirectionColors(const QColor &rising, const QColor &falling)
{
    d->rising = rising;
    d->falling = falling;
    lookChanged();
}

void ChartView::setBarDirections(std::vector<signed char> directions, std::vector<double> levels)
{
    d->barDirections = std::move(directions);
    d->barLevels = std::move(levels);
    lookChanged();
}

void ChartView::setStudyLines(std::vector<StudyLine> lines)
{
    d->studyLines = std::move(lines);
    d->studyLow = std::numeric_limits<double>::infinity();
    d->studyHigh = -std::numeric_limits<double>::infinity();
    for (const StudyLine &line : d->studyLines) {
        for (double y : line.ys) {
            if (std::isfinite(y) && std::abs(y) <= LargestDrawn) {
                d->studyLow = std::min(d->studyLow, y);
                d->studyHigh = std::max(d->studyHigh, y);
            }
        }
    }
    viewChanged();
}

const std::vector<ChartView::StudyLine> &ChartView::studyLines() const
{
    return d->studyLines;
}

void ChartView::setValueSuffix(const QString &suffix)
{
    if (d->valueSuffix == suffix)
        return;
    d->valueSuffix = suffix;
    viewChanged();
}

void ChartView::setSeriesName(const QString &name)
{
    if (d->seriesName == name)
        return;
    d->seriesName = name;
    lookChanged();
}

std::pair<double, double> ChartView::xRange() const
{
    d->ensureLayout(*this);
    return { d->axisX0, d->axisX1 };
}

void ChartView::fitValuesToView()
{
    if (!d->manual)
        return;
    d->fitView(*this, d->viewX0, d->viewX1);
    for (const StudyLine &line : d->studyLines) {
        const size_t n = std::min(line.xs.size(), line.ys.size());
        const auto from = std::lower_bound(line.xs.begin(), line.xs.begin() + long(n), d->viewX0) - line.xs.begin();
        const auto past = std::upper_bound(line.xs.begin(), line.xs.begin() + long(n), d->viewX1) - line.xs.begin();
        for (auto i = from; i < past; ++i) {
            const double y = line.ys[size_t(i)];
            if (std::isfinite(y)) {
                d->viewY0 = std::min(d->viewY0, y);
                d->viewY1 = std::max(d->viewY1, y);
            }
        }
    }
    viewChanged();
}

int ChartView::candleAt(const QPoint &pos) const
{
    d->ensureLayout(*this);
    if (d->candles.empty() || !d->plot.contains(pos))
        return -1;
    const double x = d->valueAtColumn(pos.x() + 0.5);
    // The candles are in time order and don't overlap: the one whose bucket holds x, if any.
    const int i = CandleAt(d->candles, x);
    if (i < 0 || x >= d->candles[size_t(i)].end)
        return -1;
    const Candle &c = d->candles[size_t(i)];
    const double top = d->pixelY(c.high), bottom = d->pixelY(c.low);
    const double y = pos.y();
    // Within the marker's reach of the wick, so that a doji (open = close) can be found.
    if (std::isnan(top) || y < top - kMarkerTolerance || (!std::isnan(bottom) && y > bottom + kMarkerTolerance))
        return -1;
    return i;
}

QColor ChartView::Private::directionColor(int direction) const
{
    const QColor color = direction > 0 ? rising : direction < 0 ? falling : setAreaColor;
    return muted ? MutedColour(color) : color;
}

int ChartView::Private::groupDirection(size_t from, size_t to) const
{
    const auto directionAt = [&](size_t i) { return i < barDirections.size() ? int(barDirections[i]) : 0; };
    if (from == to)
        return directionAt(from);
    // The price from before the group's first step to its last; held counts as rising, as for one step
    const size_t start = from > 0 ? from - 1 : from;
    if (to < barLevels.size() && !std::isnan(barLevels[start]) && !std::isnan(barLevels[to]))
        return barLevels[to] >= barLevels[start] ? 1 : -1;
    int sum = 0;
    for (size_t i = from; i <= to; ++i)
        sum += std::clamp(directionAt(i), -1, 1);
    return sum > 0 ? 1 : sum < 0 ? -1 : directionAt(to);
}

bool ChartView::Private::paintStudies(const ChartView &view, QPainter &p)
{
    const bool bars = view.m_kind == SeriesKind::Area && !barDirections.empty();
    const bool candlesDrawn = view.m_kind == SeriesKind::Line && !candles.empty();
    if (!bars && !candlesDrawn)
        return false;
    p.save();
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, false);

    if (bars) {
        // Bars at least 3 px wide with a gap: where points are denser, consecutive ones share a bar. Groups
        // are counted from the series' first point, so that they stay put while the view scrolls.
        const int n = int(px.size());
        const double spacing = n > 1 ? double(px[size_t(n - 1)] - px[0]) / (n - 1) : double(plot.width());
        const int group = spacing >= 3 ? 1 : int(std::ceil(3.0 / std::max(spacing, 1e-9)));
        const double step = spacing * group;
        const int width = step >= 3 ? std::max(1, int(std::floor(step * 0.7))) : 1;
        const int base = std::min(plot.bottom(), toPixel(pixelY(std::max(0.0, axisY0))));
        int i = 0;
        while (i < n) {
            const int groupIndex = (first + i) / group;
            const int from = i;
            int top = i;
            while (i < n && (first + i) / group == groupIndex) {
                if (py[size_t(i)] < py[size_t(top)])
                    top = i;
                ++i;
            }
            const int column = (px[size_t(from)] + px[size_t(i - 1)] + 1) / 2;
            const int direction = groupDirection(size_t(first + from), size_t(first + i - 1));
            const int y = std::clamp(py[size_t(top)], plot.top(), base);
            p.fillRect(QRect(column - (width - 1) / 2, y, width, std::max(1, base - y + 1)), directionColor(direction));
        }
        p.restore();
        return true;
    }

    const QColor background = backgroundAt(view, (plot.top() + plot.bottom()) / 2.0);
    for (const Candle &c : candles) {
        if (c.end < axisX0 || c.start > axisX1)
            continue;
        const double x0 = pixelX(c.start), x1 = pixelX(c.end);
        // A gap of a fifth of the bucket between candles, at least a pixel once there is room for one.
        const double bodyWidth = x1 - x0 >= 3 ? std::max(1.0, std::floor((x1 - x0) * 0.8)) : 0.0;
        const double centre = (x0 + x1) / 2;
        const QColor color = directionColor(c.rising() ? 1 : -1);
        const double high = pixelY(c.high), low = pixelY(c.low);
        const double open = pixelY(c.open), close = pixelY(c.close);
        const double wickX = std::round(centre - 0.5) + 0.5;
        p.setPen(QPen(color, 1));
        p.drawLine(
            QPointF(wickX, std::isnan(high) ? kPixelLimit : high), QPointF(wickX, std::isnan(low) ? kPixelLimit : low));
        const double top = std::min(open, close), bottom = std::max(open, close);
        QRectF body(QPointF(std::round(centre - bodyWidth / 2) + 0.5, std::round(top) + 0.5),
            QPointF(std::round(centre + bodyWidth / 2) - 0.5, std::max(std::round(top) + 1, std::round(bottom)) + 0.5));
        if (body.width() < 1) {
            // Too narrow for a body: the wick alone, thicker between open and close.
            p.setPen(QPen(color, 3, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(wickX, top), QPointF(wickX, std::max(top + 1, bottom)));
            continue;
        }
        // Rising candles are hollow and falling ones filled, so that they differ without their colours too.
        // A partial candle has a dashed edge and a paler fill: its bucket has not ended.
        QColor fill = c.rising() ? background : color;
        if (c.partial && !c.rising())
            fill = MixColours(color, background, 0.55);
        p.setPen(QPen(color, 1, c.partial ? Qt::DashLine : Qt::SolidLine));
        p.setBrush(fill);
        p.drawRect(body);
    }
    p.restore();
    return true;
}

void ChartView::Private::paintStudyLines(QPainter &p) const
{
    if (studyLines.empty() || plot.width() < 2 || plot.height() < 2)
        return;
    p.save();
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF run;
    for (const StudyLine &line : studyLines) {
        p.setPen(QPen(muted ? MutedColour(line.color) : line.color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const size_t n = std::min(line.xs.size(), line.ys.size());
        // Only the columns in view, and one point per column where the line is denser than the pixels.
        const size_t from
            = size_t(std::lower_bound(line.xs.begin(), line.xs.begin() + long(n), axisX0) - line.xs.begin());
        const size_t past
            = size_t(std::upper_bound(line.xs.begin(), line.xs.begin() + long(n), axisX1) - line.xs.begin());
        run.clear();
        double lastColumn = -kPixelLimit;
        auto flush = [&] {
            if (run.size() > 1) {
                p.drawPolyline(run);
            } else if (run.size() == 1) {
                // A lone value (a coin compared over a single point) is a dot: a line through it draws nothing.
                QPen dot = p.pen();
                const double width = dot.widthF();
                dot.setWidthF(4);
                p.setPen(dot);
                p.drawPoint(run.front());
                dot.setWidthF(width);
                p.setPen(dot);
            }
            run.clear();
        };
        for (size_t i = from > 0 ? from - 1 : 0; i < std::min(n, past + 1); ++i) {
            const double row = pixelY(line.ys[i]);
            if (!std::isfinite(line.ys[i]) || std::isnan(row)) {
                flush();
                continue;
            }
            const double column = pixelX(line.xs[i]);
            if (std::floor(column) == std::floor(lastColumn) && !run.isEmpty())
                continue;
            lastColumn = column;
            run.append(QPointF(column, std::clamp(row, -kPixelLimit, kPixelLimit)));
        }
        flush();
    }
    p.restore();

    // The legend: a short stroke of each line's colour and its name, in the plot's top left corner.
    std::vector<std::pair<QString, QColor>> entries;
    if (!seriesName.isEmpty())
        entries.emplace_back(seriesName, lineEnd);
    for (const StudyLine &line : studyLines) {
        if (!line.name.isEmpty())
            entries.emplace_back(line.name, muted ? MutedColour(line.color) : line.color);
    }
    if (entries.empty())
        return;
    const QFont font = overlayLook.font;
    const QFontMetrics fm(font);
    constexpr int Stroke = 16, Gap = 6, Pad = 5;
    int width = 0;
    for (const auto &entry : entries)
        width = std::max(width, fm.horizontalAdvance(entry.first));
    const int rowHeight = fm.height();
    const int titleBottom = titleBox.isNull() ? 0 : int(std::ceil(titleBox.bottom()));
    const QRect box(plot.left() + 6, std::max(plot.top() + 6, titleBottom + 4), Pad * 2 + Stroke + Gap + width,
        Pad * 2 + rowHeight * int(entries.size()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(overlayLook.boxEdge, 1));
    p.setBrush(overlayLook.boxFill);
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setFont(font);
    int y = box.top() + Pad;
    for (const auto &[name, color] : entries) {
        const double middle = y + rowHeight / 2.0;
        p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.left() + Pad + 1, middle), QPointF(box.left() + Pad + Stroke - 1, middle));
        p.setPen(overlayLook.text);
        p.drawText(
            QRect(box.left() + Pad + Stroke + Gap, y, width + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        y += rowHeight;
    }
    p.restore();
}
