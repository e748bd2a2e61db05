#pragma once

#include "chart/axistick.h"
#include "chart/measure.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QPainter;

// What a chart can draw over its plot to help reading it: a crosshair, a time axis, the labels of a
// logarithmic value axis, a measuring band and price-alert lines. Each is one free function that paints on
// the QPainter it is given, in widget coordinates, and keeps every text whole and inside the widget; none
// changes the painter's state for the caller (each saves and restores it). The chart view calls them with its
// plot rectangle (the front face in 3D) and the look of the current theme: the time axis and the value axis
// while it paints its backdrop (they change only with the view, and their grid lines belong behind the
// series); after the series the alerts, the crosshair and last the measuring band, whose box covers the others.

/// The colours and the font of the overlays in one look; DarkOverlayLook and LightOverlayLook fill it.
struct ChartOverlayLook
{
    QFont font; ///< the labels of the time axis, the measuring box and the alerts
    QColor text; ///< axis labels: the value axis's label colour
    QColor axis; ///< tick marks: the label colour at 55 %, as the value axis draws its ticks
    QColor grid; ///< grid lines: the label colour at 16 %, as the value axis draws its grid
    QColor ring; ///< the crosshair's ring around the hovered point
    QColor halo; ///< the thin edge around the ring that keeps it apart from the line under it
    QColor guide; ///< the crosshair's vertical guide
    QColor band; ///< the measuring band (translucent)
    QColor bandEdge; ///< the band's two edges
    QColor boxFill; ///< label boxes: the measuring box's background (nearly opaque)
    QColor boxEdge;
    QColor boxText; ///< the measuring box's figures
    QColor boxCaption; ///< its captions ("From", "High"...)
    QColor rise; ///< a change upward
    QColor fall; ///< a change downward
    QColor alert; ///< alert lines and the fill of their price tags
    QColor alertText; ///< the price on an alert's tag
};

/// The dark look: light marks on the price chart's dark-grey-to-black background. Every colour that
/// carries meaning stands out from (50, 50, 50) and from black at 3:1 or better: amber ring, blue-grey guide,
/// blue band edges, violet alerts; the figures in the box stand out from its fill at 4.5:1 or better.
ChartOverlayLook DarkOverlayLook(const QFont &font);
/// The light look: the same marks in deeper shades, at 3:1 or better against white and against the light
/// window grey (#efefef).
ChartOverlayLook LightOverlayLook(const QFont &font);

// ------------------------------------------------------------------------------------------- crosshair

/// The crosshair at a drawn point (ChartView::pointPosition, the top-left corner of the point's pixel):
/// a thin dashed guide down the point's pixel column across the whole plot, and with `ring` a ring of
/// 6 px radius around the point's pixel, in an edge of the halo colour. The market-cap chart passes the
/// price point's column and no ring. Nothing is drawn for a column outside the plot; the ring is drawn only
/// for a point inside it.
void PaintCrosshair(QPainter &p, const QRect &plot, QPointF point, bool ring, const ChartOverlayLook &look);
/// The pixels PaintCrosshair may touch for the same plot and point: the guide's column and the ring with its halo.
QRect CrosshairArea(const QRect &plot, QPointF point);

// ------------------------------------------------------------------------------------------- time axis

/// The height of the band under the plot that the time axis takes: a tick mark, a gap and one line of
/// labels in the font. The layout reserves it below the price chart's plot.
int TimeAxisBandHeight(const QFont &font);

/// The time axis of LayOutTimeAxis under the plot: each tick (its `pixel` counted from plot.left(), as
/// LayOutTimeAxis gives it for a span of plot.width() - 1) as a tick mark down from the plot's bottom edge and
/// a faint grid line up through the plot, its label centred under it in the band of TimeAxisBandHeight().
/// Ticks outside the plot are passed over. A label is never cut: one that would stick out past the plot's
/// left or right end is moved in to end there, and one that would then touch the label before it is left out
/// (LayOutTimeAxis spaces them so that this does not happen; the rule is a guard for any other caller).
/// Labels are measured in look.font, which must be the font the layout measured with.
void PaintTimeAxis(QPainter &p, const QRect &plot, std::span<const AxisTick> ticks, const ChartOverlayLook &look);

/// The time axis's caption (the zone its times are in, "UTC") on the labels' line, ending a gap left of the
/// plot, under the value axis's labels. Left out when the room there is too narrow for it.
void PaintTimeAxisCaption(QPainter &p, const QRect &plot, const QString &caption, const ChartOverlayLook &look);

// ------------------------------------------------------------------------------------------ value axis

/// Value labels and grid as the linear value axis draws them, for any ticks: those of LogAxisTicks (their
/// `pixel` is the widget row, as LogAxis::toPixel gives it with the plot's bottom and top rows). Per tick
/// inside the plot: a faint grid line across the plot (dotted on the back wall, with a slanted line on the
/// left wall, when depth is not null, i.e. in 3D), a tick mark of 3 px left of the plot, and the label
/// right-aligned in `labelBand` (x and width of the band; its rows follow each tick), in labelFont, which is
/// the font FitAxisLabels chose. A tick without text gets its grid line only, fainter.
void PaintValueAxis(QPainter &p, const QRect &plot, QPoint depth, std::span<const AxisTick> ticks,
    const QRect &labelBand, const QFont &labelFont, const ChartOverlayLook &look);

/// An upright line one pixel wide in column x, from row top to row bottom (both drawn), in the pen's colour, with
/// antialiasing off. It is drawn in pieces of less than 96 device rows: Qt's raster engine hands a fill of more rows
/// to its thread pool, and for a line this thin the hand-over costs many times the drawing.
void PaintUprightLine(QPainter &p, int x, int top, int bottom);

/// One horizontal grid line at row y in pen's colour: across the plot, or in 3D (depth not null) dotted
/// along the back wall with a short slanted line from the front edge. Leaves the painter's antialiasing off.
void PaintValueGridLine(QPainter &p, const QRect &plot, QPoint depth, int y, const QColor &color);

// -------------------------------------------------------------------------------------------- measure

/// The texts of the measuring box: the figures as MeasureTextsFor writes them, the direction of the
/// change and the captions in front of them.
struct MeasureLabel : MeasureTexts
{
    int direction = 0; ///< the sign of the change: 1 up (rise colour), -1 down (fall colour), 0 none
    QString fromCaption = QStringLiteral("From");
    QString toCaption = QStringLiteral("To");
    QString changeCaption = QStringLiteral("Change");
    QString highCaption = QStringLiteral("High");
    QString lowCaption = QStringLiteral("Low");
};

/// The measuring band between the pixel columns x0 and x1 (either order; clipped to the plot), translucent over
/// the plot's full height with solid edges, and the label box: rows of caption and figure (from, to, change
/// with its per cent in the rise or fall colour, high, low), placed by MeasureBoxPlace. When the box does not
/// fit the plot in the look's font, smaller sizes down to 7 px are tried; when even that is too big, the box is
/// left out and the band alone shown. Gives the box's place, if drawn.
std::optional<QRectF> PaintMeasure(
    QPainter &p, const QRect &plot, double x0, double x1, const MeasureLabel &label, const ChartOverlayLook &look);

// --------------------------------------------------------------------------------------------- alerts

/// One alert line: its price and the tag's text (FullPrecisionPrice of the price, as the menu shows it).
struct AlertLine
{
    double price = 0;
    QString text;
};

/// A value's widget row: the linear axis's mapping, or LogAxis::toPixel (NaN for a value that has no row).
using ValueToRow = std::function<double(double)>;

/// Alert lines: a dashed line across the plot at each alert's row, ending in a price tag (the text on a
/// rounded box of the alert colour) at the plot's right end. Alerts whose row is not inside the plot (outside
/// the value range shown, or NaN) are passed over. Tags stay whole inside the plot: a tag near the top or the
/// bottom is moved in, and tags that would overlap are stacked apart (their lines still mark the exact rows);
/// when more tags than fit are stacked, those that no longer fit are left out (their lines stay). Gives the
/// tags' boxes, top to bottom.
std::vector<QRectF> PaintAlerts(QPainter &p, const QRect &plot, std::span<const AlertLine> alerts,
    const ValueToRow &toRow, const ChartOverlayLook &look);
