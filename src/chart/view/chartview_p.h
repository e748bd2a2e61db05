#pragma once

// The parts of ChartView that its source files share: the private state and the drawing helpers.

#include "chartlayout.h"
#include "chartview.h"
#include "widgets/colourmaths.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ChartViewParts {

inline constexpr int kMarkerTolerance = 4; // a marker is hit while |dx| < 4 and |dy| < 4
inline constexpr double kLineTolerance = 1.0;
inline constexpr int kClickSlop = 3; // less movement than this is a click, not a drag
inline constexpr int kLeftMargin = 3;
inline constexpr int kRightMargin = 10;
inline constexpr int kTickLength = 3;
inline constexpr int kDataPadding = 5; // keeps the extreme markers clear of the plot's edges
inline constexpr double kPixelLimit = 4.0e6;
inline constexpr int kShadeLevels = 32;

inline int toPixel(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::lround(std::clamp(v, -kPixelLimit, kPixelLimit)));
}

inline QColor scaled(const QColor &c, double f)
{
    return QColor::fromRgbF(float(std::clamp(c.redF() * f, 0.0, 1.0)), float(std::clamp(c.greenF() * f, 0.0, 1.0)),
        float(std::clamp(c.blueF() * f, 0.0, 1.0)));
}

/// The pixel ratio at which a kept picture lands on p's device one pixel to one: when p maps the chart by a shift and
/// one scale onto pixels. None for any other mapping, and for a vector file (SVG), whose labels, title and lines
/// stay text and paths rather than pictures of them.
inline std::optional<qreal> PixelExactRatio(const QPainter &p)
{
    const QTransform toDevice = p.deviceTransform();
    const qreal ratio = toDevice.m11();
    const bool vector = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::SVG;
    if (vector || toDevice.type() > QTransform::TxScale || ratio <= 0 || ratio != toDevice.m22())
        return std::nullopt;
    return ratio;
}

inline bool isDark(const QColor &c)
{
    return c.lightnessF() < 0.5;
}

} // namespace ChartViewParts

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
    // The colours as drawn: the set ones, or their muted forms while the data is stale.
    QColor lineStart = Qt::black;
    QColor lineEnd = QColor(0, 255, 0);
    QColor areaColor = QColor(128, 128, 128);
    QColor setLineStart = lineStart, setLineEnd = lineEnd, setAreaColor = areaColor;
    bool muted = false;
    QChar decimalSeparator = u'.';

    // Mouse and tooltip
    bool zoomEnabled = true;
    bool scrollEnabled = true;
    bool toolTipOn = false;
    QString toolTipText;
    QString toolTipNote;
    enum class Drag { None, Zoom, Right, Measure } drag = Drag::None;
    QPoint pressPos, lastPos, currentPos;
    bool moved = false;
    bool hasPointer = false;
    QPoint pointerPos;
    int keyPoint = -1; // the read-out point chosen by the keys
    int keyAnchor = -1; // where measuring by the keys started

    // Extent of the data
    double minX = 0, maxX = 0, minY = 0, maxY = 0;

    // A manual view (zoomed or scrolled) replaces automatic scaling
    bool manual = false;
    double viewX0 = 0, viewX1 = 1, viewY0 = 0, viewY1 = 1;

    // Layout: valid until the size, the data, the view or the look changes
    bool layoutValid = false;
    QRect plot; // front face
    QPoint depth; // the back face is the front one moved by this
    QRectF titleBox; // null: no title
    QPointF titleBaseline;
    // The title's glyphs and the white edge around them, made when the title is first drawn after a layout: a layout
    // that is never painted (a window settling its size before it shows) doesn't pay for them
    mutable QPainterPath titlePath;
    mutable QPainterPath titleOutline;
    // The title's box and glyphs as drawn at a pixel ratio, made once per layout: filling the glyphs' outlines
    // is most of what drawing the backdrop costs
    mutable QImage titlePicture;
    mutable bool titlePictureDark = false;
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
    // The line's outline in short runs, stroked once per layout
    std::vector<QPainterPath> lineRuns;
    // The ribbon's shaded brushes for this plot and these line colours; emptied when either changes
    std::vector<QBrush> ribbonBrushes;
    bool detailed = false; // fewer points than pixel columns

    // The static layer (chartviewlayer.cpp): valid until the data, the size, the view, the look or an option changes
    bool layerValid = false;
    bool layerKept = true; // off: the whole picture is drawn on every paint
    bool painted = false; // the first paint draws the whole picture and keeps no layer
    QPixmap layer;

    // Reading aids
    ChartOverlayLook overlayLook;
    std::optional<QPointF> crosshair; // in values
    bool crosshairRing = false;
    TimeTicksMaker timeTicksMaker;
    std::vector<AxisTick> timeTicks;
    QString timeAxisCaption;
    std::optional<std::pair<double, double>> sharedX;
    double reportedX0 = 0, reportedX1 = 0;
    ValueScaleMaker scaleMaker;
    std::unique_ptr<ValueScale> valueScale; // as laid out; null: linear
    std::vector<AlertLine> alerts;
    MeasureLabeller measureLabeller;
    int measureFirst = -1, measureLast = -1;
    MeasureLabel measureLabel;

    // Chart types and studies
    std::vector<Candle> candles;
    QColor rising = QColor(0, 150, 136), falling = QColor(229, 57, 53);
    std::vector<signed char> barDirections;
    std::vector<double> barLevels; // the price at each bar's time
    std::vector<StudyLine> studyLines;
    double studyLow = 1, studyHigh = 0; // the study lines' extent (low > high: none)
    QString seriesName;
    QString valueSuffix; // after each value label (" %")
    bool paintStudies(const ChartView &view, QPainter &p); // true: the series was drawn as candles or bars
    void paintStudyLines(QPainter &p) const;
    QColor directionColor(int direction) const;
    int groupDirection(size_t from, size_t to) const;

    void ensureLayout(const ChartView &view);
    void placePlot(const ChartView &view, int band, int top, int bottom);
    void makeTicks(const ChartView &view, const QFontMetrics &metrics);
    void ensurePixels(const ChartView &view);
    /// Draws the static layer on p: kept as a pixmap at the painter's pixel ratio while valid, else drawn afresh.
    void drawStaticLayer(const ChartView &view, QPainter &p);
    /// Everything that stays still while the pointer moves: the backdrop, then each series.
    void paintStaticLayer(const ChartView &view, QPainter &p);
    void paintBackdrop(const ChartView &view, QPainter &p) const;
    void paintWalls(const ChartView &view, QPainter &p) const; // the 3D view's walls and floor
    void paintTitle(const ChartView &view, QPainter &p) const;
    void drawTitle(const ChartView &view, QPainter &p, bool dark) const;
    /// The title's glyphs and their edge (titlePath, titleOutline), once per layout.
    void makeTitleGlyphs(const ChartView &view) const;
    void paintSeries(const ChartView &view, QPainter &p);
    void paintRibbon(QPainter &p, const QLinearGradient &gradient);
    void makeLineOutlines();
    /// The line drawn straight onto a raster device's pixels; false when the painter is not one (a vector file,
    /// a rotation) or the points can't be drawn so, and nothing was drawn.
    bool paintLineOnPixels(QPainter &p, const QRect &clip) const;
    void paintMarkers(QPainter &p, const QLinearGradient &gradient) const;
    QColor backgroundAt(const ChartView &view, double y) const;
    QLinearGradient lineGradient(const QColor &top, const QColor &bottom) const;

    double pixelX(double x) const { return plot.left() + (x - axisX0) * scaleX; }
    double pixelY(double y) const { return valueScale ? valueScale->toRow(y) : plot.bottom() - (y - axisY0) * scaleY; }
    double valueAtRow(double row) const
    {
        return valueScale ? valueScale->toValue(row) : axisY0 + (plot.bottom() - row) / scaleY;
    }
    double valueAtColumn(double column) const { return axisX0 + (column - plot.left()) / scaleX; }
    void paintReadingAids(const ChartView &view, QPainter &p) const;
    std::optional<QPointF> crosshairPixel() const; // where the crosshair is drawn, as the ring's point
    void measureTo(const ChartView &view, const QPoint &pos);
    // Keyboard zoom: the time range around x scaled by factor, the values fitted to the points in it.
    void zoomAround(const ChartView &view, double x, double factor);
    void fitView(const ChartView &view, double x0, double x1);
    /// Moves a zoomed view so that point i shows.
    void bringIntoView(const ChartView &view, int i);
};
