#pragma once

#include "chart/candle.h"
#include "chartoverlay.h"
#include "valuescale.h"

#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

/// One chart with one series of (X, Y) points kept in ascending X, drawn with QPainter.
///
/// The price chart is a smoothed line with square markers, optional 3D (an oblique depth), mouse zoom
/// (drag a rectangle from top-left to bottom-right; any other drag direction undoes it) and scroll
/// (drag with the right button); the market-cap chart is a grey smoothed area with its minimum at zero.
/// The value axis labels sit in a fixed band on the left; the title is bold in an opaque rounded box.
/// It takes the focus and works by keyboard (see keyPoint()); a screen reader finds it as a chart named by
/// its title, unless an accessible name is set, with the accessible description its owner sets.
///
/// Points with a non-finite X or Y, or one beyond ±LargestDrawn, are not taken in: they could not be
/// ordered or placed (the axis's span of 1e308 and -1e308 is no number); droppedPoints() counts them.
/// With more points than pixel columns the line is drawn from each column's first, lowest, highest
/// and last point, which looks the same and stays fast. Markers are drawn whenever they are on, as
/// squares of 5 px down to 2 px as the points close up (MarkerSize); the hit test follows
/// setPointsVisible() alone. Value labels are never cut nor shrunk below the chart's font: when they
/// don't fit the band, the band grows (FitAxisLabels) and labelBandChanged() tells charts that line up.
///
/// The static picture (background, grid, labels, title, series, 3D) is kept as a pixmap at the pixel ratio it is
/// shown at and drawn again only when the data, the size, the view, the look or an option changes; the crosshair,
/// the measuring band, the alert lines and the zoom rectangle are drawn over it on each paint, so a pointer move
/// costs little more than copying the pixmap.
class ChartView : public QWidget
{
    Q_OBJECT

public:
    enum class SeriesKind { Line, Area };

    explicit ChartView(QWidget *parent = nullptr);
    ~ChartView() override;

    // Series
    void setSeriesKind(SeriesKind kind);
    SeriesKind seriesKind() const { return m_kind; }
    void clearPoints();
    /// Inserts the point at its place by X (after points of equal X); appending in order is O(1).
    void addPoint(double x, double y);
    /// Replaces all points; xs need not be sorted (pairs are sorted by X, stably). Extra values of the
    /// longer vector are ignored.
    void setPoints(std::vector<double> xs, std::vector<double> ys);
    int count() const { return int(m_xs.size()); }
    /// The largest magnitude of X and Y drawn: far beyond any price or time, and small enough that every
    /// span, padding and scale of the axes stays a finite number.
    static constexpr double LargestDrawn = 1e300;
    /// The points of the series not taken in since the last setPoints() or clearPoints().
    int droppedPoints() const { return m_dropped; }
    double xValue(int i) const { return m_xs[size_t(i)]; }
    double yValue(int i) const { return m_ys[size_t(i)]; }
    const std::vector<double> &xValues() const { return m_xs; }
    const std::vector<double> &yValues() const { return m_ys; }

    // Look
    void setTitle(const QString &text);
    QString title() const { return m_title; }
    void setTitleVisible(bool visible);
    void setPointsVisible(bool visible); ///< square markers of the line
    bool pointsVisible() const { return m_pointsVisible; }
    void setView3D(bool on);
    bool view3D() const { return m_view3D; }
    void setLeftAxisLabelSize(int pixels); ///< fixed width of the value-label band
    /// The band is at least this wide, so that this plot lines up with another chart's.
    void setMinimumLabelBand(int pixels);
    /// The band as laid out: the set width, or wider when a label needs it.
    int labelBandWidth() const;
    void setAxisLabelsVisible(bool visible); ///< value labels and grid (off for the market-cap chart)
    void setAxisMinimumZero(bool on); ///< value axis starts at 0 (market-cap chart)
    void setMarginsPercent(double top, double bottom);
    void setBackgroundGradient(bool visible, const QColor &start, const QColor &middle, const QColor &end);
    void setAxisLabelColor(const QColor &color);
    void setLineGradient(const QColor &start, const QColor &end); ///< the line's pen, top to bottom
    void setAreaColor(const QColor &color);
    /// Draws the line (or the area) in a grey of the same lightness: the data shown is stale.
    void setMuted(bool on);
    bool isMuted() const;
    /// The decimal separator of the value labels ("." until set; the user's locale's in the program).
    void setDecimalSeparator(QChar separator);

    // Mouse
    void setZoomEnabled(bool on);
    void setScrollEnabled(bool on);
    /// Back to automatic scaling on both axes: undoes any zoom and scroll.
    void resetZoom();
    bool isZoomed() const;

    /// The point under a position in widget coordinates, as drawn (zoom, scroll and 3D applied), or -1.
    /// Markers shown: within 4 px both ways; else exactly on the point's pixel; else within 1 px of the
    /// segment from the previous point, which reports the previous point. Points from one before the
    /// first visible one (to one after the last visible one, whose segment is drawn up to the edge) take
    /// part, in series order; the first hit wins.
    int hitTest(const QPoint &pos) const;

    /// The pixel at which point i is drawn (for tests and the read-out); the front edge in 3D.
    QPointF pointPosition(int i) const;
    /// The plotting area in widget coordinates (in 3D its front face).
    QRect plotRect() const;

    // Reading aids, drawn over the chart (chartoverlay.h); each is off until set.
    /// The colours and the font of the reading aids; the font also measures the time axis.
    void setOverlayLook(const ChartOverlayLook &look);
    /// The crosshair at a point given in values (time, price): a guide down its column and, with ring, a ring
    /// around it. None removes it.
    void setCrosshair(std::optional<QPointF> value, bool ring);
    bool hasCrosshair() const;
    /// The part of the chart the crosshair covers (empty without one): a move repaints the parts before and after.
    QRect crosshairArea() const;
    /// A time axis band under the plot, its ticks from maker (null: no band, the plot as tall as before).
    void setTimeAxis(TimeTicksMaker maker);
    bool timeAxisVisible() const;
    /// Said beside the time axis's labels while it is shown: the zone its times are in.
    void setTimeAxisCaption(const QString &caption);
    /// The ticks of the time axis as laid out (pixels from the plot's left edge).
    const std::vector<AxisTick> &timeTicks() const;
    /// The time range to show instead of the series' own, so that this chart lines up in time with another
    /// (xRangeChanged()); none: its own.
    void setSharedXRange(std::optional<std::pair<double, double>> range);
    /// The value axis in another scale (null: linear). Zoom, scroll and the hit test follow it; any zoom is undone.
    void setValueScale(ValueScaleMaker maker);
    bool hasValueScale() const;
    /// The value at a widget row, and what one pixel is worth there, in the axis as drawn.
    double valueAtRow(double row) const;
    double valuePerPixelAt(double row) const;
    /// Dashed lines across the plot at these prices, each with its tag.
    void setAlertLines(std::vector<AlertLine> lines);
    const std::vector<AlertLine> &alertLines() const;
    /// Turns measuring on: Shift + left drag marks a band between the two points nearest to the drag's ends,
    /// labelled with what labeller says about the points first..last (indices, first <= last). Null: off.
    using MeasureLabeller = std::function<MeasureLabel(int first, int last)>;
    void setMeasureLabeller(MeasureLabeller labeller);
    /// The measured points (first <= last), or none; a click or Esc removes the band.
    std::optional<std::pair<int, int>> measured() const;
    void clearMeasure();

    // Chart types and studies (chartviewstudies.cpp); each is off until set. The points stay the series:
    // zoom, scroll, the value scale, measuring and alerts work on them whatever is drawn.
    /// Candles drawn in place of the line (empty: the line): hollow when rising, filled when falling, a
    /// partial one with a dashed edge. The hit test then finds a candle by its column and its high-low
    /// span and answers with its last point.
    void setCandles(std::vector<Candle> candles);
    const std::vector<Candle> &candles() const;
    /// The candle drawn under a widget position, or -1.
    int candleAt(const QPoint &pos) const;
    /// The colours of rising and falling candles and bars.
    void setDirectionColors(const QColor &rising, const QColor &falling);
    /// Bars from zero in place of the area, one direction per point (> 0 rising, < 0 falling, 0 neither,
    /// drawn in the area's colour); empty: the area. Where bars would be narrower than 3 px, neighbours share
    /// one bar, as tall as the highest of them, in the direction of the price (levels: the price at each
    /// point's time, NaN unknown) from before the first to the last; without a price, in most of theirs.
    void setBarDirections(std::vector<signed char> directions, std::vector<double> levels = {});
    /// A thin line drawn over the series, named in the legend; NaN values leave gaps.
    struct StudyLine
    {
        QString name;
        QColor color;
        std::vector<double> xs, ys;
    };
    /// The lines over the series; the value axis takes in their values too.
    void setStudyLines(std::vector<StudyLine> lines);
    const std::vector<StudyLine> &studyLines() const;
    /// The time range as drawn.
    std::pair<double, double> xRange() const;
    /// A zoomed or scrolled view fits its values anew to the points and study lines in its time range
    /// (after the values changed); an automatic view does so anyway.
    void fitValuesToView();
    /// Written after each value label of a linear axis (" %" for per-cent changes); empty: none.
    void setValueSuffix(const QString &suffix);
    /// The series' own name in the legend, first, in the line's colour (empty: not in the legend).
    void setSeriesName(const QString &name);

    // Keyboard. With the focus, Left/Right move the read-out point along the series (PageUp/PageDown by a tenth
    // of the points in view), Home/End to its ends; with Shift they measure from where the point was. + and -
    // zoom around the point, 0 or Esc undo the zoom; the menu key (or Shift+F10) asks for the pop-up menu there.
    // A zoomed view follows the point. The point ends when the pointer moves over the chart or the focus leaves.
    /// The point the keys have chosen, or -1.
    int keyPoint() const;
    /// Chooses the read-out point as the keys do (-1: none) and tells keyPointChanged().
    void setKeyPoint(int index);

    /// The font the value labels are drawn in, as laid out.
    QFont axisLabelFont() const;

    /// Off: nothing is kept, and each paint draws the whole picture (to measure a full repaint, and to compare
    /// with); on by default.
    void setLayerKept(bool on);

    /// The tooltip shown while the pointer rests on the chart; off hides it.
    void setToolTipEnabled(bool on);
    void setToolTipText(const QString &text);
    bool toolTipEnabled() const;
    QString toolTipText() const;
    /// A last line the tooltip shows under its text (the zone the read-out's times are in); empty: none.
    void setToolTipNote(const QString &note);

signals:
    void mouseMoved(const QPoint &pos);
    /// A right click without a drag: the place to open the pop-up menu.
    void contextMenuWanted(const QPoint &globalPos);
    /// The band as drawn changed width (labelBandWidth()); told when the chart is resized or painted.
    void labelBandChanged(int pixels);
    /// The time range as drawn changed; told when the chart is resized or painted.
    void xRangeChanged(double x0, double x1);
    /// The pointer has left the chart.
    void pointerLeft();
    /// The keys moved the read-out point to index, or ended it (-1).
    void keyPointChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Private;

    void dataChanged();
    void viewChanged();
    void lookChanged();
    /// Emits labelBandChanged() and xRangeChanged() for a layout that changed them.
    void reportLayout();
    void showToolTipNow();
    void endKeyPoint();
    QPoint keyMenuPosition() const;
    /// A screen reader meets the chart as a chart named by its title (see accessibleName()); once per program.
    static void installAccessibility();

    SeriesKind m_kind = SeriesKind::Line;
    std::vector<double> m_xs;
    std::vector<double> m_ys;
    int m_dropped = 0;
    QString m_title;
    bool m_pointsVisible = true;
    bool m_view3D = false;
    // Axes, zoom state, colours and caches.
    std::unique_ptr<Private> d;
};
