/*
 * Draws one series of points as a line or an area, flat or with a 3D look, and lets the mouse
 * zoom, scroll and hit points. Data flows through three caches in Private, each with a valid flag:
 * ensureLayout() sets the plot, axes and ticks, ensurePixels() turns the points into pixels and a
 * curve, and paintEvent() keeps the backdrop as a pixmap. Changes to the data, view or look clear
 * flags and call update(); the work waits for the next paint or query. ensureLayout() must run
 * before ensurePixels(), which uses its scales and whose flag it clears.
 */
#include "chartview.h"

#include "chartlayout.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

constexpr int kMarkerTolerance = 4; // a marker is hit while |dx| < 4 and |dy| < 4
constexpr double kLineTolerance = 1.0;
constexpr int kClickSlop = 3; // less movement than this is a click, not a drag
constexpr int kLeftMargin = 3;
constexpr int kRightMargin = 10;
constexpr int kTickLength = 3;
constexpr int kDataPadding = 5; // keeps the extreme markers clear of the plot's edges
constexpr double kPixelLimit = 4.0e6;
constexpr int kShadeLevels = 32;

// Rounds a coordinate to a pixel. The clamp comes before the rounding because a deep zoom can put
// points far beyond the range of int. NaN would pass through the clamp, so it becomes 0 first.
int toPixel(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::lround(std::clamp(v, -kPixelLimit, kPixelLimit)));
}

// Blends from a (t = 0) to b (t = 1). Nothing clamps t here, so callers have to keep it within
// 0..1.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
        float(a.greenF() + (b.greenF() - a.greenF()) * t), float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor scaled(const QColor &c, double f)
{
    return QColor::fromRgbF(float(std::clamp(c.redF() * f, 0.0, 1.0)), float(std::clamp(c.greenF() * f, 0.0, 1.0)),
        float(std::clamp(c.blueF() * f, 0.0, 1.0)));
}

bool isDark(const QColor &c)
{
    return c.lightnessF() < 0.5;
}

// Distance from p to the nearest spot on the segment from a to b. t is p's projection along the
// segment, held to 0..1 so that the ends count for points beyond them: for (0,0)-(10,0) and the
// point (13,4), t is 1.3, becomes 1, and the distance is 5. A segment of no length keeps t at 0,
// which gives the distance to a.
double segmentDistance(int ax, int ay, int bx, int by, int px, int py)
{
    const double vx = bx - ax, vy = by - ay;
    const double wx = px - ax, wy = py - ay;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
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

// Qt's stroker slows down sharply on long, dense polylines (a 2 px line through 3,000 zigzag points
// takes about 100 ms in one piece); short runs keep it linear. Round caps join the runs seamlessly.
void drawPolylineInRuns(QPainter &p, const QPolygonF &line)
{
    constexpr int kRun = 16;
    const int n = int(line.size());
    if (n == 1)
        p.drawPoint(line[0]);
    // Each run starts at the point where the one before ended, hence kRun + 1 points per run: 40
    // points are drawn as 0-16, 16-32 and 32-39.
    for (int s = 0; s + 1 < n; s += kRun)
        p.drawPolyline(line.constData() + s, std::min(kRun + 1, n - s));
}

// A monotone cubic (Fritsch-Carlson tangents with Brodlie's weights) through the points, flattened
// into short straight pieces: smooth, and never overshooting a local minimum or maximum.
void appendSmoothed(QPolygonF &out, const int *xs, const int *ys, int n)
{
    if (n <= 0)
        return;
    // The half pixel moves points to pixel centres, as antialiased drawing places whole numbers on
    // pixel edges.
    out.append(QPointF(xs[0] + 0.5, ys[0] + 0.5));
    if (n == 1)
        return;
    // Slope from point k to k + 1; 0 when both share a pixel column, where the division would be
    // by zero.
    auto secant = [&](int k) {
        const int h = xs[k + 1] - xs[k];
        return h > 0 ? double(ys[k + 1] - ys[k]) / h : 0.0;
    };
    // Slope of the curve at point k. Where the slopes on its two sides differ in sign, or one is
    // flat, it is 0, so a peak or dip stays at the point itself. Otherwise it is a weighted
    // harmonic mean, which leans towards the gentler slope: with equal gaps, 1 and 3 give 1.5, not
    // 2. The end points take the slope of their only neighbour.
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
        // About one piece per 5 px of travel: 30 px across and 20 px down give 10 pieces. Points
        // in the same column get a single step, which draws a vertical line.
        const int steps = h > 0 ? std::clamp(int(span / 5.0), 1, 48) : 1;
        for (int s = 1; s <= steps; ++s) {
            const double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
            // The cubic Hermite form: it gives y0 at t = 0 and y1 at t = 1, so the curve passes
            // through the points themselves.
            const double y = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m0 + (-2 * t3 + 3 * t2) * y1
                + (t3 - t2) * h * m1;
            out.append(QPointF(x0 + t * h, y));
        }
        // The slope at this piece's end starts the next one, which keeps the joint smooth and
        // computes each tangent once.
        m0 = m1;
    }
}

} // namespace

// State and caches behind the widget. ChartView's const methods can refresh the caches because
// they reach them through d, a pointer whose target stays mutable. The flags depend on each other
// one way: a new layout makes pixels and backdrop stale, while a stale backdrop leaves the other
// two usable.
struct ChartView::Private
{
    // Look
    bool titleVisible = true;
    int labelBand = 30;
    int minimumBand = 0; // lines the plot up with another chart's
    int usedBand = 30; // as laid out: wider than labelBand when a label needs it
    int reportedBand = -1; // as last told through labelBandChanged()
    bool labelsVisible = true;
    bool minimumZero = false;
    double marginTop = 2.0;
    double marginBottom = 2.0;
    bool gradientVisible = false;
    QColor gradientStart, gradientMiddle, gradientEnd;
    QColor labelColor = Qt::black;
    QColor lineStart = Qt::black;
    QColor lineEnd = QColor(0, 255, 0);
    QColor areaColor = QColor(128, 128, 128);
    QChar decimalSeparator = u'.';

    // Mouse and tooltip
    bool zoomEnabled = true;
    bool scrollEnabled = true;
    bool toolTipOn = false;
    QString toolTipText;
    // Right is entered even with scrolling off, because releasing the right button without
    // movement asks for the context menu.
    enum class Drag { None, Zoom, Right } drag = Drag::None;
    QPoint pressPos, lastPos, currentPos;
    bool moved = false;
    bool hasPointer = false;
    QPoint pointerPos;

    // Extent of the data
    double minX = 0, maxX = 0, minY = 0, maxY = 0;

    // A manual view (zoomed or scrolled) replaces automatic scaling
    bool manual = false;
    // Held in axis values, not pixels, so a manual view survives resizing and new data.
    double viewX0 = 0, viewX1 = 1, viewY0 = 0, viewY1 = 1;

    // Layout: valid until the size, the data, the view or the look changes
    bool layoutValid = false;
    QRect plot; // front face
    QPoint depth; // the back face is the front one moved by this
    QRectF titleBox;
    QPainterPath titlePath;
    double axisX0 = 0, axisX1 = 1, axisY0 = 0, axisY1 = 1;
    double scaleX = 1, scaleY = 1;
    QFont labelFont;
    std::vector<double> tickValues;
    std::vector<QString> tickTexts;

    // Pixels of the points that take part (from one before the first visible to one after the last)
    bool pixelsValid = false;
    int first = 0;
    std::vector<int> px, py;
    QPolygonF curve; // the line as drawn (smoothed, or per-column extremes)
    QPolygonF strip; // scratch for the 3D ribbon
    bool detailed = false; // fewer points than pixel columns

    // The background, walls, grid, labels and title
    bool backdropValid = false;
    QPixmap backdrop;

    void ensureLayout(const ChartView &view);
    void placePlot(const ChartView &view, int band, int top, int bottom);
    void makeTicks(const ChartView &view, const QFontMetrics &metrics);
    void ensurePixels(const ChartView &view);
    void paintBackdrop(const ChartView &view, QPainter &p) const;
    void paintSeries(const ChartView &view, QPainter &p);
    void paintRibbon(QPainter &p, const QLinearGradient &gradient);
    void paintMarkers(QPainter &p, const QLinearGradient &gradient) const;
    QColor backgroundAt(const ChartView &view, double y) const;
    QLinearGradient lineGradient(const QColor &top, const QColor &bottom) const;

    // axisX0 lands on plot.left() and axisX1 on plot.right(). y is mirrored, so axisY0 lies on
    // plot.bottom(). Both functions need a valid layout.
    double pixelX(double x) const { return plot.left() + (x - axisX0) * scaleX; }
    double pixelY(double y) const { return plot.bottom() - (y - axisY0) * scaleY; }
};

ChartView::ChartView(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    // Moves must arrive without a pressed button too, for mouseMoved() and the tooltip's position.
    setMouseTracking(true);
    // Qt then doesn't clear the widget before a paint, so paintEvent() has to cover all of it; the
    // backdrop does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(60, 30);
}

// Defaulted here, after Private is defined, since deleting it needs the complete type.
ChartView::~ChartView() = default;

// ---------------------------------------------------------------------------------------------- series

void ChartView::setSeriesKind(SeriesKind kind)
{
    m_kind = kind;
    dataChanged();
}

void ChartView::clearPoints()
{
    m_xs.clear();
    m_ys.clear();
    dataChanged();
}

// Adds one point and keeps m_xs sorted, which the binary searches and dataChanged() rely on. A
// point with a NaN or infinite coordinate is dropped. A late x goes behind equal ones, so points
// with the same x stay in order of arrival: 3 added to 1, 3, 5 lands at index 2.
void ChartView::addPoint(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (m_xs.empty() || x >= m_xs.back()) {
        m_xs.push_back(x);
        m_ys.push_back(y);
    } else {
        const auto at = std::upper_bound(m_xs.begin(), m_xs.end(), x) - m_xs.begin();
        m_xs.insert(m_xs.begin() + at, x);
        m_ys.insert(m_ys.begin() + at, y);
    }
    // The first point sets the extent outright, since the old extent may come from points already
    // cleared.
    if (m_xs.size() == 1) {
        d->minX = d->maxX = x;
        d->minY = d->maxY = y;
    } else {
        d->minX = std::min(d->minX, x);
        d->maxX = std::max(d->maxX, x);
        d->minY = std::min(d->minY, y);
        d->maxY = std::max(d->maxY, y);
    }
    d->layoutValid = d->pixelsValid = d->backdropValid = false;
    update();
}

// Replaces the series. Surplus entries of the longer vector are cut off, pairs that are not finite
// are dropped, and the rest is sorted by x if it isn't already.
void ChartView::setPoints(std::vector<double> xs, std::vector<double> ys)
{
    const size_t n = std::min(xs.size(), ys.size());
    xs.resize(n);
    ys.resize(n);
    size_t kept = 0;
    // Compacts in place: kept never passes i, so no pair is overwritten before it is read.
    for (size_t i = 0; i < n; ++i) {
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
            xs[kept] = xs[i];
            ys[kept] = ys[i];
            ++kept;
        }
    }
    xs.resize(kept);
    ys.resize(kept);
    if (!std::is_sorted(xs.begin(), xs.end())) {
        // Sorts indices rather than values so that x and y move together. The sort is stable, so
        // equal x keep their given order, as in addPoint().
        std::vector<size_t> order(kept);
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return xs[a] < xs[b]; });
        std::vector<double> sx(kept), sy(kept);
        for (size_t i = 0; i < kept; ++i) {
            sx[i] = xs[order[i]];
            sy[i] = ys[order[i]];
        }
        xs.swap(sx);
        ys.swap(sy);
    }
    m_xs = std::move(xs);
    m_ys = std::move(ys);
    dataChanged();
}

// The x extent needs no search because m_xs is sorted. With no points the old extent stays, but
// placePlot() ignores it for an empty series. A manual view is kept, so new data does not undo a
// zoom.
void ChartView::dataChanged()
{
    if (!m_xs.empty()) {
        d->minX = m_xs.front();
        d->maxX = m_xs.back();
        const auto [lo, hi] = std::minmax_element(m_ys.begin(), m_ys.end());
        d->minY = *lo;
        d->maxY = *hi;
    }
    d->layoutValid = d->pixelsValid = d->backdropValid = false;
    update();
}

// For changes that can move the plot, its scales or its ticks.
void ChartView::viewChanged()
{
    d->layoutValid = d->pixelsValid = d->backdropValid = false;
    update();
}

// For colours painted into the backdrop; layout and pixels stay valid. The line and area colours
// are not part of the backdrop, so their setters just call update().
void ChartView::lookChanged()
{
    d->backdropValid = false;
    update();
}

// ------------------------------------------------------------------------------------------------ look

void ChartView::setTitle(const QString &text)
{
    if (text == m_title)
        return;
    m_title = text;
    viewChanged();
}

void ChartView::setTitleVisible(bool visible)
{
    d->titleVisible = visible;
    viewChanged();
}

void ChartView::setPointsVisible(bool visible)
{
    m_pointsVisible = visible;
    update();
}

void ChartView::setView3D(bool on)
{
    m_view3D = on;
    viewChanged();
}

void ChartView::setLeftAxisLabelSize(int pixels)
{
    d->labelBand = std::max(0, pixels);
    viewChanged();
}

void ChartView::setMinimumLabelBand(int pixels)
{
    // An unchanged width does nothing, so a listener to labelBandChanged() that hands the same
    // width back causes no further layout or repaint.
    if (d->minimumBand == std::max(0, pixels))
        return;
    d->minimumBand = std::max(0, pixels);
    viewChanged();
}

int ChartView::labelBandWidth() const
{
    // Brings the layout up to date first, so the result already allows for labels that need more
    // than the set band.
    d->ensureLayout(*this);
    return d->usedBand;
}

void ChartView::setAxisLabelsVisible(bool visible)
{
    d->labelsVisible = visible;
    viewChanged();
}

void ChartView::setAxisMinimumZero(bool on)
{
    d->minimumZero = on;
    viewChanged();
}

void ChartView::setMarginsPercent(double top, double bottom)
{
    d->marginTop = std::clamp(top, 0.0, 40.0);
    d->marginBottom = std::clamp(bottom, 0.0, 40.0);
    viewChanged();
}

void ChartView::setBackgroundGradient(bool visible, const QColor &start, const QColor &middle, const QColor &end)
{
    d->gradientVisible = visible;
    d->gradientStart = start;
    d->gradientMiddle = middle;
    d->gradientEnd = end;
    lookChanged();
}

void ChartView::setAxisLabelColor(const QColor &color)
{
    d->labelColor = color;
    lookChanged();
}

void ChartView::setLineGradient(const QColor &start, const QColor &end)
{
    d->lineStart = start;
    d->lineEnd = end;
    update();
}

void ChartView::setAreaColor(const QColor &color)
{
    d->areaColor = color;
    update();
}

void ChartView::setDecimalSeparator(QChar separator)
{
    d->decimalSeparator = separator;
    viewChanged();
}

// Up to seven decimals without trailing zeros: 0.25 goes from "0.2500000" to "0.25". The fixed
// decimals also protect the zeros of whole numbers, as chopping stops at the point: "100.0000000"
// becomes "100." and then "100". A tiny negative number would end as "-0" and is shown as "0".
QString ChartView::axisLabelText(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(value, 'f', 7);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == u"-0")
        text = QStringLiteral("0");
    text.replace(u'.', decimalSeparator);
    return text;
}

// ----------------------------------------------------------------------------------------------- mouse

void ChartView::setZoomEnabled(bool on)
{
    d->zoomEnabled = on;
}

void ChartView::setScrollEnabled(bool on)
{
    d->scrollEnabled = on;
}

void ChartView::resetZoom()
{
    if (!d->manual)
        return;
    d->manual = false;
    viewChanged();
}

bool ChartView::isZoomed() const
{
    return d->manual;
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // One drag at a time: a second button pressed meanwhile changes nothing.
    if (d->drag != Private::Drag::None)
        return;
    if (event->button() == Qt::LeftButton && d->zoomEnabled) {
        d->drag = Private::Drag::Zoom;
    } else if (event->button() == Qt::RightButton) {
        d->drag = Private::Drag::Right;
    } else {
        QWidget::mousePressEvent(event);
        return;
    }
    d->pressPos = d->lastPos = d->currentPos = pos;
    d->moved = false;
    event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    d->hasPointer = true;
    d->pointerPos = pos;
    if (d->drag != Private::Drag::None) {
        // Once set, moved stays true even if the pointer comes back, so a right drag that returns
        // to its start opens no context menu.
        if (!d->moved && (pos - d->pressPos).manhattanLength() >= kClickSlop)
            d->moved = true;
        d->currentPos = pos;
        if (d->drag == Private::Drag::Zoom) {
            update();
        } else if (d->moved && d->scrollEnabled) {
            d->ensureLayout(*this);
            const QPoint delta = pos - d->lastPos;
            // The first scroll takes over the automatic ranges as they stand, so the picture moves
            // on from there without a jump.
            if (!d->manual) {
                d->viewX0 = d->axisX0;
                d->viewX1 = d->axisX1;
                d->viewY0 = d->axisY0;
                d->viewY1 = d->axisY1;
                d->manual = true;
            }
            // Turns pixels into values so that the content follows the pointer: 20 px to the right
            // at 2 px per unit lowers both x bounds by 10. y is added because screen y grows
            // downwards.
            const double dx = delta.x() / d->scaleX, dy = delta.y() / d->scaleY;
            d->viewX0 -= dx;
            d->viewX1 -= dx;
            d->viewY0 += dy;
            d->viewY1 += dy;
            viewChanged();
        }
        d->lastPos = pos;
    }
    emit mouseMoved(pos);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const auto drag = d->drag;
    if (drag == Private::Drag::Zoom && event->button() == Qt::LeftButton) {
        d->drag = Private::Drag::None;
        const QPoint delta = pos - d->pressPos;
        // A drag of at least 3 px both right and down zooms to its rectangle; one with a leftward
        // or upward part returns to automatic scaling. What is left, such as 10 px right and 0
        // down, only repaints to remove the rubber band.
        if (delta.x() >= kClickSlop && delta.y() >= kClickSlop) {
            d->ensureLayout(*this);
            // The rectangle in values, read on the front face as drawn
            const double x0 = d->axisX0 + (d->pressPos.x() - d->plot.left()) / d->scaleX;
            const double x1 = d->axisX0 + (pos.x() - d->plot.left()) / d->scaleX;
            // The press is the upper corner here, so it gives the larger y value.
            const double y1 = d->axisY0 + (d->plot.bottom() - d->pressPos.y()) / d->scaleY;
            const double y0 = d->axisY0 + (d->plot.bottom() - pos.y()) / d->scaleY;
            d->viewX0 = x0;
            d->viewX1 = x1;
            d->viewY0 = y0;
            d->viewY1 = y1;
            d->manual = true;
            viewChanged();
        } else if ((delta.x() < 0 || delta.y() < 0) && delta.manhattanLength() >= kClickSlop) {
            d->manual = false;
            viewChanged();
        } else {
            update();
        }
        event->accept();
        return;
    }
    if (drag == Private::Drag::Right && event->button() == Qt::RightButton) {
        d->drag = Private::Drag::None;
        if (!d->moved)
            emit contextMenuWanted(mapToGlobal(pos));
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ------------------------------------------------------------------------------------------ hit test

int ChartView::hitTest(const QPoint &pos) const
{
    // Both caches are needed, in this order. px starts at point number first, so that offset is
    // added to turn a hit into an index of the whole series. A hit on a segment gives the index of
    // its left end.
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
    // upper_bound() can name the first point beyond the window. It is included because the segment
    // leading to it may pass under the pointer.
    const int hi = std::min(n - 1, int(std::upper_bound(begin, d->px.end(), mx + kMarkerTolerance) - begin));
    const bool markers = m_pointsVisible;
    for (int i = lo; i <= hi; ++i) {
        const int dx = mx - d->px[size_t(i)], dy = my - d->py[size_t(i)];
        if ((markers && std::abs(dx) < kMarkerTolerance && std::abs(dy) < kMarkerTolerance) || (dx == 0 && dy == 0))
            return d->first + i;
        // The y comparison is a cheap filter before the square root in segmentDistance(). Point 0
        // of the window has no segment before it.
        if (i > 0 && my >= std::min(d->py[size_t(i - 1)], d->py[size_t(i)]) - 1
            && my <= std::max(d->py[size_t(i - 1)], d->py[size_t(i)]) + 1
            && segmentDistance(d->px[size_t(i - 1)], d->py[size_t(i - 1)], d->px[size_t(i)], d->py[size_t(i)], mx, my)
                <= kLineTolerance + 1e-9)
            return d->first + i - 1;
    }
    return -1;
}

// Needs only the layout, so it also serves points outside the visible range. The result is in
// whole pixels, rounded the same way as those hitTest() compares with. An index out of range gives
// (0, 0).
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

// -------------------------------------------------------------------------------------------- tooltip

void ChartView::setToolTipEnabled(bool on)
{
    d->toolTipOn = on;
    if (on)
        showToolTipNow();
    else
        QToolTip::hideText();
}

void ChartView::setToolTipText(const QString &text)
{
    d->toolTipText = text;
    if (d->toolTipOn)
        showToolTipNow();
}

bool ChartView::toolTipEnabled() const
{
    return d->toolTipOn;
}

QString ChartView::toolTipText() const
{
    return d->toolTipText;
}

void ChartView::showToolTipNow()
{
    if (d->toolTipText.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Only over this chart: moves over a neighbouring chart may set the text, but show nothing here.
    if (!d->hasPointer)
        return;
    // The read-out separates its lines with a lone carriage return
    QString text = d->toolTipText;
    // The pair goes first, or each "\r\n" would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QToolTip::showText(mapToGlobal(d->pointerPos), text, this);
}

bool ChartView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        if (d->toolTipOn && !d->toolTipText.isEmpty()) {
            d->hasPointer = true;
            d->pointerPos = static_cast<QHelpEvent *>(event)->pos();
            showToolTipNow();
        } else {
            QToolTip::hideText();
        }
        // Handled in full here: returning early keeps QWidget from showing a tooltip of its own.
        return true;
    case QEvent::Leave:
        d->hasPointer = false;
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        d->layoutValid = d->pixelsValid = d->backdropValid = false;
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// --------------------------------------------------------------------------------------------- layout

void ChartView::resizeEvent(QResizeEvent *event)
{
    // No update() is needed, as Qt paints the widget after a resize.
    d->layoutValid = d->pixelsValid = d->backdropValid = false;
    QWidget::resizeEvent(event);
}

void ChartView::Private::ensureLayout(const ChartView &view)
{
    if (layoutValid)
        return;
    layoutValid = true;
    pixelsValid = false;
    backdropValid = false;

    const int w = view.width(), h = view.height();
    int top = int(std::lround(h * marginTop / 100.0));
    int bottom = h - 1 - int(std::lround(h * marginBottom / 100.0));

    titlePath = QPainterPath();
    titleBox = QRectF();
    if (titleVisible && !view.m_title.isEmpty()) {
        QFont titleFont = view.font();
        titleFont.setBold(true);
        titleFont.setPixelSize(13);
        const QFontMetricsF fm(titleFont);
        const double textWidth = fm.horizontalAdvance(view.m_title);
        // The text gets 3 px above and below and 10 px at each side; its position two lines
        // further down uses the same numbers. The plot area then starts about 6 px under the box.
        const double boxHeight = std::ceil(fm.height()) + 6;
        const double boxWidth = std::ceil(textWidth) + 20;
        const double left = std::round((w - boxWidth) / 2.0);
        titleBox = QRectF(left + 0.5, top + 2.5, boxWidth, boxHeight);
        titlePath.addText(left + 10, top + 2 + 3 + fm.ascent(), titleFont, view.m_title);
        top = int(titleBox.bottom()) + 6;
    }

    const QFont font = view.font();
    const QFontMetrics lfm(font);
    if (labelsVisible) {
        // Room for half a label above the top tick and below the bottom one
        top = std::max(top, lfm.height() / 2 + 1);
        bottom = std::min(bottom, h - 1 - lfm.height() / 2);
    }

    // The band starts at its set width (or the width of the chart it lines up with) and grows only
    // when a label would not fit even in a smaller font. The plot's height, and with it the ticks,
    // can follow the band's width in 3D; a second round settles that.
    int band = std::max(labelBand, minimumBand);
    AxisLabelFit fit { font, band };
    // Each round places the plot, since the ticks depend on its height, and then measures their
    // labels. FitAxisLabels() returns the band it was given or a wider one, so the band never
    // shrinks: with 30 px and a label 48 px wide that no smaller font can fit, the second round
    // runs with 48.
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
}

// Sets plot, depth, axis ranges and scales for one band width. In 3D with a band of 30 and a
// widget 400 px wide, left is 36, right 389 and deep 53, so the back face lies 32 px to the right
// and 24 px higher, the rise being limited to a quarter of the height. The front face gives up
// that space at its top and right.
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
        // Negative data keeps its own minimum: 12..40 starts at 0, but -5..40 at -5.
        if (minimumZero)
            y0 = std::min(0.0, y0);
        // A single x value would give a range of zero. It is widened by 1 on each side, or by a
        // billionth of x where that is more.
        if (x1 <= x0) {
            const double spread = std::max(1.0, std::abs(x0) * 1e-9);
            x0 -= spread;
            x1 += spread;
        }
        if (y1 <= y0) {
            // A flat series gets room on both sides: 200 gives 190..210 and 0 gives -1..1. With
            // the minimum at zero, a series of zeros gives 0..1 instead.
            const double spread = y0 != 0 ? std::abs(y0) * 0.05 : 1.0;
            if (!(minimumZero && y0 >= 0))
                y0 -= spread;
            y1 += spread;
        }
        const double padX = line ? kDataPadding : 0;
        const double padTop = line ? kDataPadding : 1;
        const double padBottom = line && !minimumZero ? kDataPadding : 0;
        const double width = std::max(1, plot.width() - 1), height = std::max(1, plot.height() - 1);
        // Value per pixel once the padding is set aside, used to turn the padding into values. For
        // a line with data 0..290 on 301 columns, width is 300, ux is 290 / 290 = 1 and the axis
        // runs from -5 to 295, so the end points lie 5 px inside.
        const double ux = (x1 - x0) / std::max(1.0, width - 2 * padX);
        const double uy = (y1 - y0) / std::max(1.0, height - padTop - padBottom);
        axisX0 = x0 - padX * ux;
        axisX1 = x1 + padX * ux;
        axisY0 = y0 - padBottom * uy;
        axisY1 = y1 + padTop * uy;
    }
    // A range that is empty, as rounding can make it in a very deep zoom, becomes 1 wide so that
    // the scales below don't divide by zero.
    if (!(axisX1 > axisX0))
        axisX1 = axisX0 + 1;
    if (!(axisY1 > axisY0))
        axisY1 = axisY0 + 1;
    scaleX = std::max(1, plot.width() - 1) / (axisX1 - axisX0);
    scaleY = std::max(1, plot.height() - 1) / (axisY1 - axisY0);
}

void ChartView::Private::makeTicks(const ChartView &view, const QFontMetrics &metrics)
{
    // Value labels at round steps, spaced at least two label heights apart
    tickValues.clear();
    tickTexts.clear();
    if (!labelsVisible || view.m_xs.empty())
        return;
    // A plot 200 px high with labels of 16 px allows 6 ticks. Over a range of 47 that asks for
    // steps of 7.8, which niceStep() makes 10.
    const int maxTicks = std::max(2, plot.height() / std::max(1, 2 * metrics.height()));
    // Seven decimals are all a label shows
    const double step = std::max(niceStep((axisY1 - axisY0) / maxTicks), 1e-7);
    // The 1e-9 of a step forgives rounding, so a tick right on the axis minimum is not lost.
    double v = std::ceil(axisY0 / step - 1e-9) * step;
    // v is worked out from k rather than by adding step, which would pile up errors. The limit of
    // 200 ends the loop where values are so large that adding k changes nothing.
    for (int k = 0; v <= axisY1 + step * 1e-9 && k < 200; ++k, v = (std::ceil(axisY0 / step - 1e-9) + k) * step) {
        const double value = std::abs(v) < step * 1e-6 ? 0.0 : v;
        tickValues.push_back(value);
        tickTexts.push_back(axisLabelText(value, decimalSeparator));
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
        py[size_t(i)] = toPixel(pixelY(ys[size_t(first + i)]));
    }

    // Up to one point per pixel column on average leaves room for the smooth curve; denser data
    // goes through the reduction below. paintMarkers() relies on this flag to know which points
    // curve holds.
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
        // Screen y grows downwards, so low is the largest py and high the smallest. A column with
        // py 10, 40, 5, 20 yields all four points; the index comparisons below skip repeats, so a
        // column gives one to four.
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
        // Taken by index, so that the line visits the extremes in the order of the data.
        const int a = std::min(low, high), b = std::max(low, high);
        if (a != start)
            take(a);
        if (b != a && b != start)
            take(b);
        if (end != b && end != start)
            take(end);
    }
}

// ---------------------------------------------------------------------------------------------- paint

QColor ChartView::Private::backgroundAt(const ChartView &view, double y) const
{
    if (!gradientVisible)
        return view.palette().color(QPalette::Base);
    // Follows the gradient fill of paintBackdrop() for a single row. With a middle colour each
    // half is a blend of its own: t = 0.75 gives the even mix of middle and end.
    const double t = view.height() > 1 ? std::clamp(y / (view.height() - 1), 0.0, 1.0) : 0.0;
    if (!gradientMiddle.isValid())
        return mix(gradientStart, gradientEnd, t);
    return t < 0.5 ? mix(gradientStart, gradientMiddle, t * 2) : mix(gradientMiddle, gradientEnd, t * 2 - 1);
}

QLinearGradient ChartView::Private::lineGradient(const QColor &topColor, const QColor &bottomColor) const
{
    // Spans from the top of the back face (depth.y() is 0 or negative) to the bottom of the front
    // one, so it covers both faces of a 3D chart.
    QLinearGradient gradient(0, plot.top() + depth.y(), 0, plot.bottom() + 1);
    gradient.setColorAt(0, topColor);
    gradient.setColorAt(1, bottomColor);
    return gradient;
}

// Paints from back to front: background, walls and floor, grid with ticks and labels, axis line,
// title. It reads the layout but none of the series' pixels, so the result can be reused while
// only line colours, markers or the rubber band change.
void ChartView::Private::paintBackdrop(const ChartView &view, QPainter &p) const
{
    const QRect all = view.rect();
    if (gradientVisible) {
        QLinearGradient gradient(0, 0, 0, all.height());
        gradient.setColorAt(0, gradientStart);
        if (gradientMiddle.isValid())
            gradient.setColorAt(0.5, gradientMiddle);
        gradient.setColorAt(1, gradientEnd);
        p.fillRect(all, gradient);
    } else {
        p.fillRect(all, view.palette().color(QPalette::Window));
    }
    if (plot.width() < 2 || plot.height() < 2)
        return;

    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor plain = view.palette().color(QPalette::Base);
    const QRect back = plot.translated(depth);
    if (depth.isNull()) {
        // With a gradient the plot stays unfilled, so that the gradient shows through.
        if (!gradientVisible)
            p.fillRect(plot, plain);
    } else {
        // Back wall a shade lighter, floor a shade darker, left wall between them
        const QColor base = backgroundAt(view, plot.center().y());
        // Wall, side and edge go towards white on a dark background and towards black on a light
        // one, so they stand out either way.
        const bool dark = isDark(base);
        const QColor wall = dark ? mix(base, Qt::white, 0.07) : mix(base, Qt::black, 0.03);
        const QColor side = dark ? mix(base, Qt::white, 0.04) : mix(base, Qt::black, 0.07);
        const QColor floor = dark ? mix(base, Qt::black, 0.35) : mix(base, Qt::black, 0.12);
        const QColor edge = dark ? mix(base, Qt::white, 0.18) : mix(base, Qt::black, 0.22);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(edge, 1));
        p.setBrush(wall);
        p.drawRect(QRectF(back).adjusted(0.5, 0.5, 0.5, 0.5));
        const QPointF bl(plot.left() + 0.5, plot.bottom() + 0.5), tl(plot.left() + 0.5, plot.top() + 0.5);
        const QPointF br(plot.right() + 0.5, plot.bottom() + 0.5);
        const QPointF dp(depth);
        const std::array<QPointF, 4> sideWall { tl, tl + dp, bl + dp, bl };
        const std::array<QPointF, 4> floorFace { bl, br, br + dp, bl + dp };
        p.setBrush(side);
        p.drawPolygon(sideWall.data(), 4);
        p.setBrush(floor);
        p.drawPolygon(floorFace.data(), 4);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    QColor gridColor = labelColor;
    gridColor.setAlphaF(0.16f);
    QColor axisColor = labelColor;
    axisColor.setAlphaF(0.55f);
    if (labelsVisible && !tickValues.empty()) {
        p.setFont(labelFont);
        const QFontMetrics fm(labelFont);
        for (size_t k = 0; k < tickValues.size(); ++k) {
            const int y = toPixel(pixelY(tickValues[k]));
            if (y < plot.top() || y > plot.bottom())
                continue;
            p.setPen(QPen(gridColor, 1, depth.isNull() ? Qt::SolidLine : Qt::DotLine));
            if (depth.isNull()) {
                p.drawLine(plot.left() + 1, y, plot.right(), y);
            } else {
                // In 3D a grid line runs along the back wall and is joined across the left wall to
                // its tick at the front.
                p.drawLine(back.left() + 1, y + depth.y(), back.right(), y + depth.y());
                p.setRenderHint(QPainter::Antialiasing, true);
                p.drawLine(
                    QPointF(plot.left() + 0.5, y + 0.5), QPointF(plot.left() + depth.x() + 0.5, y + depth.y() + 0.5));
                p.setRenderHint(QPainter::Antialiasing, false);
            }
            p.setPen(axisColor);
            p.drawLine(plot.left() - kTickLength, y, plot.left() - 1, y);
            p.setPen(labelColor);
            // The band ends where the tick mark starts: with usedBand at 30 the label has x 3 to
            // 32, the tick 33 to 35, and the plot begins at 36.
            const QRect band(kLeftMargin, y - fm.height() / 2, usedBand, fm.height());
            p.drawText(band, Qt::AlignRight | Qt::AlignVCenter, tickTexts[k]);
        }
    }
    p.setPen(axisColor);
    p.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());

    if (!titlePath.isEmpty()) {
        // An opaque rounded box; bold glyphs with a white outline
        p.setRenderHint(QPainter::Antialiasing, true);
        const bool dark = isDark(backgroundAt(view, titleBox.center().y()));
        const QColor boxFill = dark ? QColor(72, 72, 72) : QColor(236, 236, 236);
        const QColor boxEdge = dark ? QColor(110, 110, 110) : QColor(170, 170, 170);
        p.setPen(QPen(boxEdge, 1));
        p.setBrush(boxFill);
        p.drawRoundedRect(titleBox, 5, 5);
        // The outline goes first: the fill then covers its inner half and leaves about 1 px of
        // white around the glyphs.
        p.strokePath(titlePath, QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(titlePath, QColor(Qt::black));
    }
}

void ChartView::Private::paintRibbon(QPainter &p, const QLinearGradient &gradient)
{
    // Each face is shaded by its slope (light from above: flat faces brightest, the underside darkest).
    // Runs of faces of one shade are filled as one strip, left to right: with the depth going to the
    // right, a face can only be covered by faces drawn after it.
    std::array<QBrush, 2 * kShadeLevels> brushes;
    // Brushes 0 to 31 cover the slopes from steeply down to steeply up, each shaded for the middle
    // of its range; 32 to 63 repeat them at 0.6 of the brightness for undersides.
    for (int g = 0; g < 2 * kShadeLevels; ++g) {
        const double angle = ((g % kShadeLevels) + 0.5) / kShadeLevels * M_PI - M_PI / 2;
        double shade = 0.5 + 0.45 * std::cos(angle) + (angle > 0 ? 0.05 : 0.0);
        if (g >= kShadeLevels)
            shade *= 0.6;
        QLinearGradient faded = gradient;
        QGradientStops stops = gradient.stops();
        for (auto &stop : stops)
            stop.second = scaled(stop.second, shade);
        faded.setStops(stops);
        brushes[size_t(g)] = QBrush(faded);
    }
    const QPointF dp(depth);
    // The angle at which the depth rises. A segment steeper than this shows its underside: a depth
    // of (32, -24) rises at about 37 degrees, so a segment at 45 degrees counts as one.
    const double depthSlope = std::atan2(-double(depth.y()), double(depth.x()));
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, false); // no seams between strips; the edges are stroked later
    int stripStart = 0;
    int stripGroup = -1;
    auto drawStrip = [&](int endIndex) {
        if (stripGroup < 0 || endIndex <= stripStart)
            return;
        // The front edge forwards and then the back edge in reverse go once around the strip.
        strip.resize(0);
        for (int j = stripStart; j <= endIndex; ++j)
            strip.append(curve[j]);
        for (int j = endIndex; j >= stripStart; --j)
            strip.append(curve[j] + dp);
        p.setBrush(brushes[size_t(stripGroup)]);
        p.drawPolygon(strip, Qt::WindingFill);
    };
    const int n = int(curve.size());
    for (int j = 0; j + 1 < n; ++j) {
        const QPointF v = curve[j + 1] - curve[j];
        const double angle = std::atan2(-v.y(), std::max(v.x(), 0.0)); // -pi/2 .. pi/2, up is positive
        const bool underside = angle > depthSlope;
        // Maps the angle to a shade: 45 degrees gives 135 / 180 * 32 = 24. The clamp catches a
        // vertical rise, which would give 32, one past the end.
        const int level = std::clamp(int((angle + M_PI / 2) / M_PI * kShadeLevels), 0, kShadeLevels - 1);
        const int group = (underside ? kShadeLevels : 0) + level;
        if (group != stripGroup) {
            // The finished strip ends at point j and the next one starts there, so no gap opens
            // between them.
            drawStrip(j);
            stripStart = j;
            stripGroup = group;
        }
    }
    // The loop draws a strip only when another shade begins, so the last one is still due.
    drawStrip(n - 1);
    p.setRenderHint(QPainter::Antialiasing, true);
}

void ChartView::Private::paintSeries(const ChartView &view, QPainter &p)
{
    if (curve.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    QRect clip = plot.adjusted(0, 0, 1, 1);
    if (!depth.isNull())
        clip = clip.united(clip.translated(depth));
    // The curve reaches to the neighbours just outside the view and must be cut at the plot's
    // edges; in 3D the region also takes in the back face.
    p.setClipRect(clip);

    if (view.m_kind == SeriesKind::Area) {
        // The area is filled to the zero line, or to the plot's edge when zero is out of view:
        // axisY0 = 20 puts the base at the bottom, a range wholly below zero puts it at the top.
        const double base
            = std::min(double(plot.bottom()) + 1.0, std::max(pixelY(std::max(0.0, axisY0)), double(plot.top())) + 0.5);
        const int n = int(curve.size());
        curve.append(QPointF(curve[n - 1].x(), base));
        curve.append(QPointF(curve[0].x(), base));
        p.setPen(Qt::NoPen);
        p.setBrush(areaColor);
        p.drawPolygon(curve);
        // Takes the two closing points off again: curve is cached, and neither the outline nor the
        // next paint may include them.
        curve.resize(n);
        p.setPen(QPen(areaColor.darker(125), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(curve);
        p.setClipping(false);
        return;
    }

    const QLinearGradient gradient = lineGradient(lineStart, lineEnd);
    // From back to front: the ribbon, its far edge in a darker shade, and then the line itself
    // over both.
    if (!depth.isNull()) {
        paintRibbon(p, gradient);
        p.translate(depth);
        p.setPen(QPen(QBrush(lineGradient(scaled(lineStart, 0.6), scaled(lineEnd, 0.6))), 1.0));
        p.drawPolyline(curve);
        p.translate(-depth);
    }
    p.setPen(QPen(QBrush(gradient), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    drawPolylineInRuns(p, curve);

    // Markers whenever they are on, sized to the points' spacing. Where points are denser than pixel
    // columns, the drawn line's points stand for them: more markers would land on the same pixels.
    if (view.m_pointsVisible)
        paintMarkers(p, gradient);
    p.setClipping(false);
}

void ChartView::Private::paintMarkers(QPainter &p, const QLinearGradient &gradient) const
{
    const int n = int(px.size());
    if (n == 0)
        return;
    // Average gap between the points in px: 201 points across 400 px lie 2 px apart, which
    // MarkerSize() turns into squares of 4 px. A lone point has no gap and uses the plot's width
    // instead.
    const double spacing = n > 1 ? double(px[size_t(n - 1)] - px[0]) / (n - 1) : double(plot.width());
    const int size = MarkerSize(spacing);
    const QBrush face(gradient);
    const QBrush edge(lineGradient(scaled(lineStart, 0.55), scaled(lineEnd, 0.55)));
    p.setRenderHint(QPainter::Antialiasing, false);
    auto mark = [&](int x, int y) {
        const QRect square(x - (size - 1) / 2, y - (size - 1) / 2, size, size);
        p.fillRect(square, edge);
        // Squares of 4 px or more show the line's colour inside a darker edge; smaller ones are all edge.
        if (size >= 4)
            p.fillRect(square.adjusted(1, 1, -1, -1), face);
    };
    if (detailed) {
        for (int i = 0; i < n; ++i)
            mark(px[size_t(i)], py[size_t(i)]);
    } else {
        // Without smoothing, curve holds only real points, up to four per column. Truncating drops
        // the half pixel that was added to them.
        for (const QPointF &point : curve)
            mark(int(point.x()), int(point.y()));
    }
}

void ChartView::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    d->ensureLayout(*this);
    d->ensurePixels(*this);
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    // The size check remakes the pixmap when the widget moves to a screen with another pixel
    // ratio.
    if (!d->backdropValid || d->backdrop.size() != size() * ratio) {
        d->backdrop = QPixmap(size() * ratio);
        d->backdrop.setDevicePixelRatio(ratio);
        QPainter bp(&d->backdrop);
        d->paintBackdrop(*this, bp);
        d->backdropValid = true;
    }
    p.drawPixmap(0, 0, d->backdrop);
    d->paintSeries(*this, p);
    if (d->usedBand != d->reportedBand) {
        // Stored before the signal goes out, so a width is told once and not again at each paint.
        d->reportedBand = d->usedBand;
        emit labelBandChanged(d->usedBand);
    }

    // Drawn over everything and kept out of the caches, so a zoom drag repaints without a new
    // layout.
    if (d->drag == Private::Drag::Zoom && d->moved) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(d->labelColor, 1, Qt::DashLine));
        p.drawRect(QRect(d->pressPos, d->currentPos).normalized());
    }
}
